// The window tests' main: one temporary home for the whole process (GLib reads the XDG folders
// once), set before GTK starts, and the test process as the reaper of orphaned launchers.
#include "shell_harness.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>

namespace veltrane::test {
namespace {
TempHome* home = nullptr;
}

const std::filesystem::path& test_home() {
    return home->root();
}

std::filesystem::path app_data() {
    return home->root() / ".config" / "com.veltrane.launcher";
}

} // namespace veltrane::test

int main(int argc, char** argv) {
    veltrane::test::TempHome home;
    veltrane::test::home = &home;
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
