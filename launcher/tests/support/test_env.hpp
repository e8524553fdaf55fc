#pragma once
// Environment variables and temporary folders for tests, the same calls on Linux and Windows.

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace veltrane::test {

inline void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
    ::_putenv_s(name, value.c_str()); // also sets the process environment children inherit
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

inline void unset_env(const char* name) {
#ifdef _WIN32
    ::_putenv_s(name, ""); // an empty value removes the variable
#else
    ::unsetenv(name);
#endif
}

// A new empty folder in the system's temporary folder, its name beginning with `prefix`.
inline std::filesystem::path make_temp_folder(std::string_view prefix) {
#ifdef _WIN32
    std::random_device random;
    for (;;) {
        auto dir = std::filesystem::temp_directory_path() /
                   (std::string(prefix) + std::to_string(random()));
        std::error_code ec;
        if (std::filesystem::create_directory(dir, ec))
            return dir;
        if (ec)
            std::abort();
    }
#else
    std::string tmpl = "/tmp/" + std::string(prefix) + "XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        std::abort();
    return tmpl;
#endif
}

// An absolute path written in the system's form: `rooted` ("/srv/games") as it stands on Linux,
// on drive C: on Windows ("C:/srv/games"), where a path without a drive is not absolute.
inline std::string absolute_path(std::string_view rooted) {
#ifdef _WIN32
    return "C:" + std::string(rooted);
#else
    return std::string(rooted);
#endif
}

} // namespace veltrane::test
