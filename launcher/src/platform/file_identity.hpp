#pragma once
// File-system facts the staged install needs beyond files.hpp: which names denote one file,
// whether anything (a link included) is at a path, and making renames durable.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace veltrane::platform {

// Device and file number: two paths with equal identities name one file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const {
        return std::hash<std::uint64_t>{}(id.device * 0x9e3779b97f4a7c15ULL ^ id.file);
    }
};

// The identity of what `path` names (links followed); none when its status cannot be read.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// Whether something, a dangling link included, is at `path`.
bool entry_exists(const std::filesystem::path& path);

// What is at `path` itself (a link is not followed).
enum class EntryKind { none, file, folder, link, other };
EntryKind entry_kind(const std::filesystem::path& path);

// `path` made absolute and normal, with every link (Windows: symbolic links and junctions too)
// resolved as far as the path exists and the rest appended as written; none when that fails.
std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path);

// Whether `path` is a folder (links followed).
bool is_folder(const std::filesystem::path& path);

// Flushes a folder's entries (after renames into it) to the device.
std::expected<void, std::string> sync_folder(const std::filesystem::path& dir);

// Removes an empty folder; fails (and removes nothing) when it holds anything.
std::expected<void, std::string> remove_empty_folder(const std::filesystem::path& dir);

} // namespace veltrane::platform
