/*
 * Helpers over the shell state: a service check against the builder's list, an origin test for
 * addresses, the data folder lookup, and launch options read from the argument list.
 */
#include "shell/shell_state.hpp"

#include "platform/known_folders.hpp"

#include <algorithm>

namespace veltrane::shell {

bool Shell::has_service(Service s) const {
    return std::find(builder.services.begin(), builder.services.end(), s) != builder.services.end();
}

bool is_page_address(std::string_view address, std::string_view origin) {
    return address.starts_with(origin) &&
           (address.size() == origin.size() || address[origin.size()] == '/');
}

std::optional<std::filesystem::path> app_data_folder(std::string_view identifier) {
    auto folders = platform::known_folders();
    if (!folders)
        return std::nullopt;
    return folders->roaming_app_data / std::string(identifier);
}

LaunchOptions launch_options_from_args(std::vector<std::string> args) {
    LaunchOptions o;
    for (const auto& a : args)
        if (a == "--automation")
            o.automation = true;
    o.args = std::move(args);
    return o;
}

} // namespace veltrane::shell
