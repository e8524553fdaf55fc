/*
 * Temporary folders for the update tests, each removed with its content by its destructor, and
 * helpers that write and read files as raw bytes. tree_of maps each entry below a folder to its
 * content, so two trees compare as whole maps.
 */
#pragma once
// Temporary folders for the update tests and a byte-exact picture of a folder tree.

#include "support/test_env.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace veltrane::test {

class TempFolder {
  public:
    TempFolder() { root_ = make_temp_folder("veltrane-updates-"); }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return root_; }

  private:
    std::filesystem::path root_;
};

inline void write_text(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps the bytes exactly, with no newline translation on Windows; trunc replaces
    // an existing file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    // A missing file gives an empty string, since nothing can be read from the stream.
    s << in.rdbuf();
    return s.str();
}

// Every entry below `dir`: files with their bytes, folders as "<folder>".
using Tree = std::map<std::string, std::string>;
inline Tree tree_of(const std::filesystem::path& dir) {
    Tree t;
    std::error_code ec;
    // A missing folder gives an empty tree rather than an error.
    if (!std::filesystem::exists(dir, ec))
        return t;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Keys are relative with forward slashes, so a folder sub holding a.txt with "hi" gives
        // {"sub": "<folder>", "sub/a.txt": "hi"} on both systems; the map's ordering makes the
        // comparison independent of listing order.
        auto rel = it->path().lexically_relative(dir).generic_string();
        t[rel] = it->is_directory() ? std::string("<folder>") : read_text(it->path());
    }
    return t;
}

} // namespace veltrane::test
