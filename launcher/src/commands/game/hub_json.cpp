/*
 * Reads the CDN's hub.json into HubJson through a record with the single field hub_address, built
 * once on first use.
 */
#include "commands/game/hub_json.hpp"

namespace veltrane {

const json::Record<HubJson>& record_of(std::type_identity<HubJson>) {
    static const json::Record<HubJson> r{"struct HubJson",
                                         {json::field("hub_address", &HubJson::hub_address)}};
    return r;
}

std::expected<HubJson, std::string> hub_json_from_json(std::string_view body) {
    return json::read_record_text(body, record_of(std::type_identity<HubJson>{}));
}

} // namespace veltrane
