/*
 * Finds the staging and rollback folders beside an install folder, and tells the launcher's own
 * folders from others by a marker file inside them. create_owned_folder writes that marker and
 * owned_folder_state looks for it. remove_owned_folder deletes only what that check calls owned or
 * empty, so a folder of the same name that a user made is left alone.
 */
#include "commands/install_folder/owned_folders.hpp"

#include "platform/file_identity.hpp"
#include "platform/file_stream.hpp"
#include "platform/files.hpp"
#include "platform/remove_tree.hpp"
#include "text/path_text.hpp"

#include <fmt/format.h>

namespace veltrane {

namespace fs = std::filesystem;

fs::path sibling_folder(const fs::path& install_dir, std::string_view name) {
    fs::path p = install_dir;
    // A trailing separator leaves an empty filename; stripping it makes parent_path go one level
    // up instead of returning the same folder.
    while (!p.has_filename() && p.has_relative_path()) // "D:\Games\Game\" is "D:\Games\Game"
        p = p.parent_path();
    if (!p.has_relative_path()) // a root: no parent
        return p / name;
    return p.parent_path() / name;
}

fs::path staging_folder_for(const fs::path& install_dir) {
    return sibling_folder(install_dir, "staging");
}

fs::path rollback_folder_for(const fs::path& install_dir) {
    return sibling_folder(install_dir, "rollback");
}

FolderState owned_folder_state(const fs::path& dir) {
    switch (platform::entry_kind(dir)) {
    case platform::EntryKind::none:
        return FolderState::absent;
    case platform::EntryKind::folder:
        break;
    case platform::EntryKind::link: // never made by the launcher; not followed
        return FolderState::foreign;
    default:
        return FolderState::not_a_folder;
    }
    if (platform::entry_kind(dir / owned_folder_marker) == platform::EntryKind::file)
        return FolderState::owned;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    // A folder that cannot be listed counts as foreign, so nothing in it is removed.
    if (!ec && it == fs::directory_iterator())
        return FolderState::empty;
    return FolderState::foreign;
}

std::string foreign_folder_message(const fs::path& dir) {
    return fmt::format("{} was not made by the launcher and is left as it is; move or rename it, "
                       "then try again",
                       path_text(dir));
}

// Foreign folders, links, non-folders and missing paths are left untouched.
void remove_owned_folder(const fs::path& dir) {
    switch (owned_folder_state(dir)) {
    case FolderState::owned: {
        (void)platform::remove_tree(dir);
        break;
    }
    case FolderState::empty:
        (void)platform::remove_empty_folder(dir);
        break;
    default:
        break;
    }
}

std::expected<void, std::string> create_owned_folder(const fs::path& dir) {
    if (auto r = platform::create_directories(dir); !r)
        return r;
    // Not flushed here: staging holds nothing that cannot be fetched again, and the rollback
    // folder is flushed with its journal before the first move.
    auto marker = platform::OutputFile::create(dir / owned_folder_marker);
    if (!marker)
        return std::unexpected(marker.error());
    if (auto w =
            marker->write("Work folder of the Veltrane launcher; deleted after each update.\n");
        !w)
        return w;
    return marker->close();
}

} // namespace veltrane
