/*
 * Deletes a path and everything under it with std::filesystem::remove_all; an absent path
 * succeeds, and other failures return the system's message.
 */
#include "platform/remove_tree.hpp"

#include "platform/files.hpp"

namespace veltrane::platform {

std::expected<void, std::string> remove_tree(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec)
        return std::unexpected(system_message(ec));
    return {};
}

} // namespace veltrane::platform
