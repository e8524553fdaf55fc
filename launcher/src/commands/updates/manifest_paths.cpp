/*
 * Holds the rules for manifest file paths. validate_manifest_path refuses unsafe single paths, and
 * manifest_path_key reduces a path to a case-folded, slash-joined form. check_manifest_file_set
 * uses those keys to reject reserved names, duplicates and file-versus-folder clashes. segments
 * splits on both separators and keeps empty pieces, which the device check and the key both rely
 * on.
 */
#include "commands/updates/manifest_paths.hpp"

#include "commands/game_builds/installed_manifest.hpp"
#include "commands/install_folder/owned_folders.hpp"
#include "text/path_text.hpp"

#include <cstdlib>
#include <fmt/format.h>
#include <unordered_map>
#include <utf8proc.h>
#include <vector>

namespace veltrane {
namespace {

// Empty pieces are kept: "a//b/" gives "a", "", "b", "". The empty path gives one empty segment,
// so the result is never empty and back() is always valid.
std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            out.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

std::string case_folded(std::string_view s) {
    utf8proc_uint8_t* folded = nullptr;
    // utf8proc_map allocates the folded text, which must be freed, and returns its byte length or
    // a negative error code.
    auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                          static_cast<utf8proc_ssize_t>(s.size()), &folded, UTF8PROC_CASEFOLD);
    if (n < 0) { // not UTF-8: ASCII letters only
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    std::string out(reinterpret_cast<char*>(folded), static_cast<std::size_t>(n));
    std::free(folded);
    return out;
}

// The names Windows gives its devices: such a file name opens the device, whatever its extension
// ("nul.txt", "Com1.pak"). A build is installed by every player, so they are refused everywhere.
bool is_device_name(std::string_view segment) {
    // The base ends at the first dot or colon and loses trailing blanks, so "nul .txt" and "COM1:"
    // both count. For example, "Com1.pak" becomes "Com1", then "COM1": four letters starting with
    // COM and a digit from 1 to 9.
    auto base = segment.substr(0, segment.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    std::string upper(base);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL")
        return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

std::expected<void, std::string> refused(std::string_view why, std::string_view path) {
    return std::unexpected(
        fmt::format("Unsafe file path rejected ({}): {}", why, printable_manifest_path(path)));
}

} // namespace

std::string printable_manifest_path(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (holds_control_character(std::string_view(&c, 1)))
            out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
        else
            out.push_back(c);
    }
    return out;
}

std::expected<void, std::string> validate_manifest_path(std::string_view path) {
    // The ".." test covers the whole text before any other check, so a name such as "a..b" is
    // refused too.
    if (path.find("..") != std::string_view::npos)
        return refused("traversal", path);
    // The empty path passes here; check_manifest_file_set later refuses it as naming no file.
    if (path.empty())
        return {};
    if (path[0] == '/' || path[0] == '\\')
        return refused("absolute", path);
    // Any path whose second character is ':' counts, e.g. "C:game.exe".
    if (path.size() >= 2 && path[1] == ':')
        return refused("drive letter", path);
    // A NUL ends the name at the system call (a.txt and "a.txt\0" are one file); the other
    // control characters are no part of a file name either.
    if (holds_control_character(path))
        return refused("control character", path);
    for (auto seg : segments(path))
        if (is_device_name(seg))
            return refused("device name", path);
    return {};
}

// Trailing dots and blanks are cut from each segment, and segments left empty are dropped. So
// "Data\Maps./" and "data/maps" both give "data/maps", and "." segments vanish.
std::string manifest_path_key(std::string_view path) {
    std::string key;
    for (auto seg : segments(path)) {
        while (!seg.empty() && (seg.back() == '.' || seg.back() == ' '))
            seg.remove_suffix(1);
        if (seg.empty())
            continue;
        if (!key.empty())
            key.push_back('/');
        key += case_folded(seg);
    }
    return key;
}

// The reserved keys are computed once, on first call. The temporary-download suffix is matched
// with ends_with, so any path whose key ends in it is reserved.
bool is_reserved_path(std::string_view path) {
    auto key = manifest_path_key(path);
    static const std::string reserved[] = {
        manifest_path_key(owned_folder_marker), manifest_path_key(install_journal_name),
        manifest_path_key(install_journal_temp_name), manifest_path_key(installed_manifest_name),
        manifest_path_key(installed_manifest_temp_name)};
    for (const auto& r : reserved)
        if (key == r)
            return true;
    return key.ends_with(manifest_path_key(download_temp_suffix));
}

std::expected<void, std::string> check_manifest_file_set(const BuildManifest& manifest) {
    std::unordered_map<std::string, std::string_view> seen; // key -> path as written
    std::vector<std::string> keys;
    seen.reserve(manifest.files.size());
    keys.reserve(manifest.files.size());
    for (const auto& file : manifest.files) {
        auto segs = segments(file.path);
        auto key = manifest_path_key(file.path);
        // A path ending in a separator or in "." names a folder, and one whose key is empty names
        // nothing. For example, " . " trims to an empty key.
        if (segs.back().empty() || segs.back() == "." || key.empty())
            return std::unexpected(fmt::format("Manifest file path names no file: {}", file.path));
        if (is_reserved_path(file.path))
            return std::unexpected(
                fmt::format("Manifest file path is reserved by the launcher: {}", file.path));
        // seen keeps the first path written for each key, so the duplicate message shows both
        // spellings, e.g. "Data/A.pak" and "data\a.pak".
        auto [it, added] = seen.emplace(key, file.path);
        if (!added)
            return std::unexpected(
                fmt::format("Manifest lists one file twice: {} and {}", it->second, file.path));
        keys.push_back(std::move(key));
    }
    // This second pass runs once all keys are known: every prefix of a key up to a slash is looked
    // up. So a file "maps" and a file "maps/one.pak" are refused in either order.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& key = keys[i];
        for (auto slash = key.find('/'); slash != std::string::npos;
             slash = key.find('/', slash + 1)) {
            auto folder = seen.find(key.substr(0, slash));
            if (folder != seen.end())
                return std::unexpected(
                    fmt::format("Manifest lists {} both as a file and as the folder of {}",
                                folder->second, manifest.files[i].path));
        }
    }
    return {};
}

} // namespace veltrane
