/*
 * Turns an UpdateInfo into the JSON object sent as a reply and as an event payload.
 */
#include "commands/updates/update_info.hpp"

namespace veltrane {

json::Ordered update_info_to_ordered(const UpdateInfo& info) {
    json::Ordered o = json::Ordered::object();
    o["available"] = info.available;
    o["current_version"] = info.current_version;
    o["latest_version"] = info.latest_version;
    o["download_size"] = info.download_size;
    o["files_to_update"] = info.files_to_update;
    o["requires_launcher_update"] = info.requires_launcher_update;
    // An absent minimum is written as JSON null, so the key is always present.
    o["min_launcher_version"] =
        info.min_launcher_version ? json::Ordered(*info.min_launcher_version) : json::Ordered();
    return o;
}

} // namespace veltrane
