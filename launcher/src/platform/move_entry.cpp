/*
 * Moves a file, link or folder tree, first by a rename. When the rename cannot be done on one
 * device, it copies into a sibling ".kess-move" entry, renames that over the destination, syncs
 * the destination's folder and only then deletes the source. A failed copy or rename removes the
 * partial entry and leaves the source in place.
 */
#include "platform/file_identity.hpp"
#include "platform/files.hpp"
#include "platform/remove_tree.hpp"

namespace veltrane::platform {

namespace fs = std::filesystem;

namespace {

// Beside the destination, on its file system; a leftover of a run cut short is replaced.
constexpr std::string_view move_part_suffix = ".kess-move";

// Copies by kind: a link is copied as a link and never followed, and a folder is created and then
// filled entry by entry. The first failure ends the copy with the system's message.
std::expected<void, std::string> copy_entry(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    switch (entry_kind(from)) {
    case EntryKind::file:
        return copy_file_bytes(from, to);
    case EntryKind::link:
        fs::copy_symlink(from, to, ec);
        break;
    case EntryKind::folder: {
        // A folder that already exists at `to` is refused, not merged into.
        if (!fs::create_directory(to, ec) && !ec)
            return std::unexpected(system_message(std::make_error_code(std::errc::file_exists)));
        if (ec)
            break;
        fs::directory_iterator it(from, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec))
            if (auto r = copy_entry(it->path(), to / it->path().filename()); !r)
                return r;
        break;
    }
    case EntryKind::none:
        return std::unexpected(
            system_message(std::make_error_code(std::errc::no_such_file_or_directory)));
    case EntryKind::other:
        return std::unexpected(
            system_message(std::make_error_code(std::errc::operation_not_supported)));
    }
    if (ec)
        return std::unexpected(system_message(ec));
    return {};
}

} // namespace

std::expected<void, std::string> move_entry(const fs::path& from, const fs::path& to) {
    auto renamed = rename_on_one_device(from, to);
    if (!renamed)
        return std::unexpected(renamed.error());
    if (*renamed)
        return {};
    // E.g. "/games/Game" gives "/games/Game.kess-move".
    auto part = to;
    part += move_part_suffix;
    (void)remove_tree(part);
    auto placed = copy_entry(from, part);
    if (placed)
        placed = rename_replace(part, to);
    if (!placed) {
        (void)remove_tree(part);
        return placed;
    }
    (void)sync_folder(to.parent_path());
    return remove_tree(from);
}

} // namespace veltrane::platform
