#pragma once
// A small tmpfs mounted for one test (a disk that fills up), unmounted at the end. Mounting needs
// CAP_SYS_ADMIN; without it `mounted()` is false and the test says it skips. Linux only.

#ifndef _WIN32
#include <filesystem>
#include <string>

#include <sys/mount.h>

namespace veltrane::test {

class TinyDisk {
  public:
    TinyDisk(const std::filesystem::path& dir, const char* size) : dir_(dir) {
        std::filesystem::create_directories(dir);
        auto options = std::string("size=") + size;
        mounted_ =
            ::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~TinyDisk() {
        if (mounted_)
            ::umount2(dir_.c_str(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;
    bool mounted() const { return mounted_; }

  private:
    std::filesystem::path dir_;
    bool mounted_ = false;
};

} // namespace veltrane::test
#endif
