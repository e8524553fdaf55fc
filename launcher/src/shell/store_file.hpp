#pragma once
// The page's key-value store files ("auth.dat") in the application data folder: one JSON object
// per file, written whole (temporary file, then rename) after every change.

#include "json/write.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrane::shell {

struct PageStore {
    std::filesystem::path file;
    json::Ordered entries = json::Ordered::object();
};

// The file for a store name given by the page: a relative path inside the application data
// folder; absolute paths, "..", empty names and control characters are refused.
std::expected<std::filesystem::path, std::string>
store_file_path(const std::filesystem::path& folder, std::string_view name);

// Reads the store file; a missing file is an empty store. A file that is not a JSON object fails
// (and is left as it is: nothing of it is lost by a later write).
std::expected<PageStore, std::string> load_page_store(std::filesystem::path file);

// Writes the entries, indented, to "<file>.tmp" and renames it over the file.
std::expected<void, std::string> save_page_store(const PageStore& store);

} // namespace veltrane::shell
