#pragma once
// A temporary folder that stands in for the user's home: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME
// point into it for the test's lifetime, and it is removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace veltrane::test {

class TempHome {
  public:
    TempHome() {
        char tmpl[] = "/tmp/veltrane-test-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        set("HOME", root_);
        set("XDG_CONFIG_HOME", root_ / ".config");
        set("XDG_DATA_HOME", root_ / ".local/share");
    }
    ~TempHome() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path data_folder() const { return root_ / ".local/share/Veltrane"; }

  private:
    std::filesystem::path root_;
    static void set(const char* name, const std::filesystem::path& value) {
        ::setenv(name, value.c_str(), 1);
    }
};

} // namespace veltrane::test
