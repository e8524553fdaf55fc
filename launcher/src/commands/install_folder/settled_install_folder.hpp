#pragma once
// The one door to the install folder for everything that reads or uses it (start-up, status,
// launch, the installed version, the update check, uninstall, install-folder changes): an install
// that a run cut short left behind is finished or undone before the folder is handed out, so that
// nothing ever sees a mix of two builds. Only this door makes a SettledInstallFolder, and the
// readers of the folder take one in place of a bare path.

#include <expected>
#include <filesystem>
#include <string>

namespace veltrane {

class SettledInstallFolder;

// Puts `install_dir` right: does nothing when the launcher's rollback folder is not there, and
// nothing while game work runs on the folder, in this launcher process or in another (that work
// owns the folders then and the folder is read as it is). Two callers never recover at once; the
// second waits and finds the folder put right. The error is recover_interrupted_install's.
std::expected<SettledInstallFolder, std::string>
settle_install_folder(const std::filesystem::path& install_dir);

// The install folder of the settings (resolve_install_path), settled.
std::expected<SettledInstallFolder, std::string> settled_install_folder();

class SettledInstallFolder {
  public:
    const std::filesystem::path& path() const { return path_; }

  private:
    explicit SettledInstallFolder(std::filesystem::path path) : path_(std::move(path)) {}
    friend std::expected<SettledInstallFolder, std::string>
    settle_install_folder(const std::filesystem::path& install_dir);

    std::filesystem::path path_;
};

} // namespace veltrane
