// plugin:shell|open: opens an address in the system's default handler, after the address check.
#include "context/link_rule.hpp"
#include "shell/services.hpp"

#include <fmt/format.h>

namespace veltrane::shell {

namespace {

void open_link(Shell& shell, const json::Value& args, const ReplySink& reply) {
    auto target = string_arg(args, "path");
    if (!target)
        return reply(missing_arg("path", "a string"));
    // The context's "open": true selects the built-in check; without it nothing is opened.
    if (!shell.context.link_opener_open || !link_target_allowed(*target))
        return reply(std::unexpected(fmt::format("Not allowed to open {}", *target)));
    if (auto opened = shell.view->open_external(*target); !opened)
        return reply(
            std::unexpected(fmt::format("Failed to open {}: {}", *target, opened.error())));
    reply(reply_null());
}

} // namespace

std::vector<ServiceEntry> link_service_entries() {
    return {{"shell|open", Service::link_opener, open_link}};
}

} // namespace veltrane::shell
