#pragma once
// A temporary folder that stands in for the user's home for the test's lifetime, removed
// afterwards. Linux: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point into it. Windows: the known
// folders Profile, RoamingAppData and LocalAppData are set through the platform's test seam.

#include "platform/known_folders.hpp"
#include "support/test_env.hpp"

#include <filesystem>

namespace veltrane::test {

class TempHome {
  public:
    TempHome() : root_(make_temp_folder("veltrane-test-")) {
#ifdef _WIN32
        platform::KnownFolders folders{root_, root_ / "AppData" / "Roaming",
                                       root_ / "AppData" / "Local"};
        platform::set_known_folders_source([folders] { return folders; });
#else
        set_env("HOME", root_.string());
        set_env("XDG_CONFIG_HOME", (root_ / ".config").string());
        set_env("XDG_DATA_HOME", (root_ / ".local/share").string());
#endif
    }
    ~TempHome() {
#ifdef _WIN32
        platform::set_known_folders_source({});
#endif
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& root() const {
        return root_;
    }
#ifdef _WIN32
    std::filesystem::path data_folder() const {
        return root_ / "AppData" / "Local" / "Veltrane";
    }
#else
    std::filesystem::path data_folder() const {
        return root_ / ".local/share/Veltrane";
    }
#endif

    // From now on the per-user folders cannot be found (Linux: HOME is unset).
    void lose_known_folders() {
#ifdef _WIN32
        platform::set_known_folders_source([] { return std::optional<platform::KnownFolders>(); });
#else
        unset_env("HOME");
#endif
    }

  private:
    std::filesystem::path root_;
};

} // namespace veltrane::test
