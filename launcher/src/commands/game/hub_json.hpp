#pragma once
// The CDN's hub document (playtest/hub.json): the address the game joins.

#include "json/record.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace veltrane {

struct HubJson {
    std::string hub_address;
};

const json::Record<HubJson>& record_of(std::type_identity<HubJson>);

std::expected<HubJson, std::string> hub_json_from_json(std::string_view body);

} // namespace veltrane
