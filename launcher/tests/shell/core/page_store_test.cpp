#include "shell/store_file.hpp"

#include "platform/files.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

namespace veltrane::shell {
namespace {

TEST(PageStore, StorePathsStayInsideTheFolder) {
    const std::filesystem::path folder = "/data/app";
    const std::pair<const char*, bool> cases[] = {
        {"auth.dat", true},     {"sub/auth.dat", true}, {"", false},
        {"/etc/passwd", false}, {"../auth.dat", false}, {"sub/../../x", false},
        {"./auth.dat", false},  {"a\\b", false},        {"a\nb", false},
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
    auto store = load_page_store(file);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->entries.empty());
    store->entries["refresh_token"] = "abc";
    store->entries["n"] = 3;
    ASSERT_TRUE(save_page_store(*store));
    EXPECT_EQ(*platform::read_file(file), "{\n  \"refresh_token\": \"abc\",\n  \"n\": 3\n}");
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
    auto again = load_page_store(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->entries, store->entries);
}

TEST(PageStore, AFileThatIsNotAnObjectFailsAndStaysAsItIs) {
    test::TempHome home;
    auto file = home.root() / "auth.dat";
    for (const char* content : {"[1,2]", "{broken", "\"text\""}) {
        ASSERT_TRUE(platform::write_file(file, content));
        auto store = load_page_store(file);
        ASSERT_FALSE(store) << content;
        EXPECT_NE(store.error().find("not a JSON object"), std::string::npos);
        EXPECT_EQ(*platform::read_file(file), content);
    }
}

} // namespace
} // namespace veltrane::shell
