/*
 * Turns a store name given by the page into a file below a folder, reads a store file into ordered
 * JSON entries, and writes it back through a temporary file that is renamed over the original.
 * Loading treats a missing file as empty and refuses anything that is not a JSON object; saving
 * creates the parent folders first.
 */
#include "shell/store_file.hpp"

#include "platform/files.hpp"

#include <fmt/format.h>

namespace veltrane::shell {

std::expected<std::filesystem::path, std::string>
store_file_path(const std::filesystem::path& folder, std::string_view name) {
    if (name.empty())
        return std::unexpected("the store path is empty");
    // Control bytes, DEL and backslash are rejected before any path parsing, which leaves '/' as
    // the only separator, so "a/b.dat" is accepted.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\')
            return std::unexpected(fmt::format("the store path {} is not allowed", name));
    std::filesystem::path rel(name);
    // Root names and root directories are refused even where is_absolute alone is false, for
    // example "C:x" or "/x" on Windows.
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory())
        return std::unexpected(fmt::format("the store path {} is not allowed", name));
    // Each component is checked, so "a/../b" fails even though it would resolve inside the folder.
    for (const auto& part : rel)
        if (part == ".." || part == ".")
            return std::unexpected(fmt::format("the store path {} is not allowed", name));
    return folder / rel;
}

std::expected<PageStore, std::string> load_page_store(std::filesystem::path file) {
    PageStore store{std::move(file), json::Ordered::object()};
    std::error_code ec;
    // exists reports errors through ec instead of throwing, so a failed check becomes an error and
    // never an empty store.
    if (!std::filesystem::exists(store.file, ec)) {
        if (ec)
            return std::unexpected(
                fmt::format("Failed to read store {}: {}", store.file.string(), ec.message()));
        return store;
    }
    auto text = platform::read_file(store.file);
    if (!text)
        return std::unexpected(
            fmt::format("Failed to read store {}: {}", store.file.string(), text.error()));
    // Read with the nesting limit of every outside document: no deeper tree reaches the writers.
    auto parsed = json::parse(*text);
    if (!parsed)
        return std::unexpected(fmt::format("Failed to read store {}: not a JSON object: {}",
                                           store.file.string(), parsed.error()));
    if (parsed->kind != json::Kind::object)
        return std::unexpected(
            fmt::format("Failed to read store {}: not a JSON object", store.file.string()));
    store.entries = json::to_ordered(*parsed);
    return store;
}

std::expected<void, std::string> save_page_store(const PageStore& store) {
    if (auto made = platform::create_directories(store.file.parent_path()); !made)
        return std::unexpected(fmt::format("Failed to create store folder {}: {}",
                                           store.file.parent_path().string(), made.error()));
    auto tmp = store.file;
    tmp += ".tmp";
    // A failed write leaves the old file as it was, because only the later rename replaces it.
    if (auto w = platform::write_file(tmp, json::write_indented(store.entries)); !w)
        return std::unexpected(
            fmt::format("Failed to write store {}: {}", tmp.string(), w.error()));
    if (auto r = platform::rename_replace(tmp, store.file); !r)
        return std::unexpected(
            fmt::format("Failed to save store {}: {}", store.file.string(), r.error()));
    return {};
}

} // namespace veltrane::shell
