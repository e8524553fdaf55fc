/*
 * Tests two things: that store_file_path accepts only names that stay inside a folder, and that
 * load_page_store and save_page_store carry an object of entries through a file. Each file test
 * works under a TempHome root. A failed load must leave the file's bytes exactly as they were
 * written.
 */
#include "shell/store_file.hpp"

#include "platform/files.hpp"
#include "support/deep_json.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

namespace veltrane::shell {
namespace {

TEST(PageStore, StorePathsStayInsideTheFolder) {
    const std::filesystem::path folder = "/data/app";
    // A name passes only as a plain relative path with no dot segments, backslashes, newlines or
    // embedded NUL; when it passes, the result is exactly folder / name.
    const std::pair<std::string, bool> cases[] = {
        {"auth.dat", true},
        {"sub/auth.dat", true},
        {"", false},
        {"/etc/passwd", false},
        {"../auth.dat", false},
        {"sub/../../x", false},
        {"./auth.dat", false},
        {"a\\b", false},
        {"a\nb", false},
        {std::string("auth.dat\0.x", 11), false}, // the system would stop at the NUL
    };
    for (const auto& [name, ok] : cases) {
        auto p = store_file_path(folder, name);
        EXPECT_EQ(p.has_value(), ok) << name;
        if (p) {
            EXPECT_EQ(*p, folder / name);
        }
    }
}

TEST(PageStore, SaveWritesTheWholeObjectAndLoadReadsItBack) {
    test::TempHome home;
    auto file = home.root() / "app" / "auth.dat";
    // The file does not exist yet, and neither does its "app" folder, yet loading succeeds with no
    // entries.
    auto store = load_page_store(file);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->entries.empty());
    store->entries["refresh_token"] = "abc";
    store->entries["n"] = 3;
    ASSERT_TRUE(save_page_store(*store));
    // Members keep insertion order ("refresh_token" before "n", though "n" sorts first), are
    // indented by two spaces, and leave no ".tmp" sibling behind.
    EXPECT_EQ(*platform::read_file(file), "{\n  \"refresh_token\": \"abc\",\n  \"n\": 3\n}");
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
    auto again = load_page_store(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->entries, store->entries);
}

TEST(PageStore, AFileThatIsNotAnObjectFailsAndStaysAsItIs) {
    test::TempHome home;
    auto file = home.root() / "auth.dat";
    // Nesting past the limit of every outside document; as deep as this, once read, dropping or
    // writing it again would exhaust the stack.
    const std::string too_deep = test::with_deep_member(R"({"a":1})", 1'000'000);
    // The cases are an array, a broken text, a string and overly deep nesting; each fails with
    // "not a JSON object", and reading the file back afterwards shows it was not rewritten.
    for (const std::string& content :
         {std::string("[1,2]"), std::string("{broken"), std::string("\"text\""), too_deep}) {
        ASSERT_TRUE(platform::write_file(file, content));
        auto store = load_page_store(file);
        ASSERT_FALSE(store) << content.substr(0, 20);
        EXPECT_NE(store.error().find("not a JSON object"), std::string::npos);
        EXPECT_EQ(*platform::read_file(file), content);
    }
    // The deep case is checked again for a message that names the 512-level limit.
    ASSERT_TRUE(platform::write_file(file, too_deep));
    EXPECT_NE(load_page_store(file).error().find("document nested deeper than 512 levels"),
              std::string::npos);
}

} // namespace
} // namespace veltrane::shell
