#pragma once
// File-system operations whose failures the commands report with the system's own message.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace veltrane::platform {

// The absolute path of the running executable.
std::optional<std::filesystem::path> own_executable_path();

// Renames `from` over `to`, replacing an existing file in one step.
std::expected<void, std::string> rename_replace(const std::filesystem::path& from,
                                                const std::filesystem::path& to);

// Copies a file's bytes over `to` (created or truncated, with the source's permissions). A
// failure keeps the system's own message (a full disk says so); a partial copy may be left.
std::expected<void, std::string> copy_file_bytes(const std::filesystem::path& from,
                                                 const std::filesystem::path& to);

// Puts `from` at `to`, replacing a file there: by rename, or by copy when the two lie on
// different file systems (the source then stays where it was).
std::expected<void, std::string> move_or_copy_file(const std::filesystem::path& from,
                                                   const std::filesystem::path& to);

// Renames `from` to `to` (a file there is replaced) when both lie on one file system: true when
// renamed, false when they do not (nothing was moved), else the system's message.
std::expected<bool, std::string> rename_on_one_device(const std::filesystem::path& from,
                                                      const std::filesystem::path& to);

// Moves a file or a whole folder to `to` (a file there is replaced), on one file system or across
// two. Across two, `from` is copied whole under a temporary name beside `to` and renamed into
// place before `from` is removed: `to` never holds a partial copy, and until `to` exists `from`
// is untouched. Fails with the system's message.
std::expected<void, std::string> move_entry(const std::filesystem::path& from,
                                            const std::filesystem::path& to);

// Creates a folder with all missing parents; an existing folder is fine.
std::expected<void, std::string> create_directories(const std::filesystem::path& dir);

// Whether the file system answers for `path` at all (it exists and its metadata can be read).
bool metadata_readable(const std::filesystem::path& path);

// Reads a whole file. Fails with the system's message.
std::expected<std::string, std::string> read_file(const std::filesystem::path& file);

// Creates or truncates `file` and writes `bytes`, flushed to the device before returning.
std::expected<void, std::string> write_file(const std::filesystem::path& file,
                                            std::string_view bytes);

// Lets everyone who may read the file also run it (POSIX: x where r is set). Windows runs
// programs by their name: nothing to do there.
std::expected<void, std::string> mark_executable(const std::filesystem::path& file);

// The system's message for an error number or code.
std::string system_message(int error_number);
std::string system_message(const std::error_code& ec);
#ifdef _WIN32
// The system's message for the calling thread's last error (GetLastError).
std::string last_error_text();
#endif

} // namespace veltrane::platform
