// The text rules of game management: server URL split, Windows install-path rules, the uninstall's
// name test and the task-list match. Pure functions, the same on every platform.

#include "commands/game/path_rules.hpp"
#include "commands/game/server_url.hpp"
#include "platform/processes.hpp"

#include <gtest/gtest.h>
#include <ostream>

namespace veltrane {
namespace {

// url is the input; host and port are the expected split, as text.
struct UrlCase {
    const char* url;
    const char* host;
    const char* port;
};

void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.url;
}

class SplitServerUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(SplitServerUrl, GivesHostAndPort) {
    auto [url, host, port] = GetParam();
    auto address = split_server_url(url);
    EXPECT_EQ(address.host, host) << url;
    EXPECT_EQ(address.port, port) << url;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitServerUrl,
    ::testing::Values(
        UrlCase{"http://h:7350", "h", "7350"}, UrlCase{"https://h", "h", "7350"},
        UrlCase{"http://h:+080", "h", "80"}, UrlCase{"http://h:", "h", "7350"},
        UrlCase{"http://h:65535", "h", "65535"}, UrlCase{"http://h:65536", "h", "7350"},
        UrlCase{"http://h:99999999999999999999", "h", "7350"},
        UrlCase{"http://h:8080/api", "h", "7350"}, UrlCase{"http://h:-1", "h", "7350"},
        UrlCase{"http://h:+", "h", "7350"}, UrlCase{"http://h:++1", "h", "7350"},
        UrlCase{"http://h:0", "h", "0"}, UrlCase{"http://h/api", "h/api", "7350"},
        UrlCase{"http://[::1]:9000", "[", "7350"}, UrlCase{"HTTP://h:9000", "HTTP", "7350"},
        UrlCase{"h:9000", "h", "9000"}, UrlCase{"", "", "7350"}));

struct PathCase {
    const char* text;
    bool absolute;
    bool system;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.text;
}

class WindowsPathRules : public ::testing::TestWithParam<PathCase> {};

TEST_P(WindowsPathRules, ClassifiesTheText) {
    auto [text, absolute, system] = GetParam();
    EXPECT_EQ(is_windows_absolute_path(text), absolute) << text;
    EXPECT_EQ(is_windows_system_folder(text), system) << text;
}

// Lowercase text still matches, so "C:\\WINDOWS" is a system folder, and prefix matching makes
// "C:\\Windows.old" one too. "C:\\Program File" stops short of "Program Files" and does not match.
// Drive D, ProgramData, forward slashes and the "\\\\?\\" form do not count. A drive must be a
// letter, so "1:\\Games" is not absolute.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsPathRules,
    ::testing::Values(PathCase{"D:\\Games\\Veltrane", true, false},
                      PathCase{"C:/Windows/Games", true, false}, // slashes are not turned round
                      PathCase{"D:\\Windows\\Games", true, false},
                      PathCase{"C:\\ProgramData\\Veltrane", true, false},
                      PathCase{"\\\\?\\C:\\Windows\\Games", true, false},
                      PathCase{"\\\\server\\share\\Veltrane", true, false},
                      PathCase{"//server/share", true, false},
                      PathCase{"C:\\WINDOWS\\Games", true, true},
                      PathCase{"C:\\Windows.old\\Games", true, true},
                      PathCase{"c:\\windows", true, true},
                      PathCase{"c:\\program files (x86)\\Veltrane", true, true},
                      PathCase{"C:\\Program Files\\Veltrane", true, true},
                      PathCase{"C:\\Program File", true, false}, PathCase{"Games", false, false},
                      PathCase{"C:Games", false, false}, PathCase{"\\Games", false, false},
                      PathCase{"", false, false}, PathCase{"1:\\Games", false, false}));

// Non-ASCII letters are lowered too. A byte that is not valid UTF-8 is replaced by the three-byte
// sequence in the last expectation.
TEST(LowerCase, LowersEveryLetterAndReplacesBrokenBytes) {
    EXPECT_EQ(lower_case("C:\\ÄBC\\ÉTÉ"), "c:\\äbc\\été");
    EXPECT_EQ(lower_case("VELTRANE"), "veltrane");
    EXPECT_EQ(lower_case("a\xFF"), "a\xEF\xBF\xBD");
}

// A case-insensitive substring test over the whole path: "myveltranegame" matches, while a path
// with neither word, including the root, does not.
TEST(LooksLikeGameFolder, NeedsVeltraneOrKessAnywhereInAnyCase) {
    EXPECT_TRUE(looks_like_game_folder("/data/KESS/Build"));
    EXPECT_TRUE(looks_like_game_folder("/data/Games/Veltrane"));
    EXPECT_TRUE(looks_like_game_folder("/data/myveltranegame"));
    EXPECT_FALSE(looks_like_game_folder("/data/Games"));
    EXPECT_FALSE(looks_like_game_folder("/"));
}

// The listing must contain the image name in exact case, so a lowercase name misses, and so does
// the line reporting that no tasks match. An invalid byte right before the name does not prevent
// the match.
TEST(TaskList, MatchesTheImageNameInExactCase) {
    EXPECT_TRUE(platform::task_list_names(
        "\r\nVeltrane.exe                 4242 Console    1    120,000 K\r\n", "Veltrane.exe"));
    EXPECT_FALSE(platform::task_list_names("veltrane.exe  4242 Console", "Veltrane.exe"));
    EXPECT_FALSE(platform::task_list_names(
        "INFO: No tasks are running which match the specified criteria.\r\n", "Veltrane.exe"));
    EXPECT_TRUE(platform::task_list_names("\xFFVeltrane.exe", "Veltrane.exe"));
}

} // namespace
} // namespace veltrane
