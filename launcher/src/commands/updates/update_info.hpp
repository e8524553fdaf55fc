#pragma once
// The answer of an update check: the reply of check_for_updates and the payload of
// update-available.

#include "json/write.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace veltrane {

struct UpdateInfo {
    bool available = false;
    std::string current_version;
    std::string latest_version;
    std::uint64_t download_size = 0;
    std::uint64_t files_to_update = 0;
    bool requires_launcher_update = false;
    std::optional<std::string> min_launcher_version;

    bool operator==(const UpdateInfo&) const = default;
};

// The seven keys in their fixed order.
json::Ordered update_info_to_ordered(const UpdateInfo& info);

} // namespace veltrane
