// plugin:shell|open: opens an address in the system's default handler, after the address check.
#include "context/link_rule.hpp"
#include "shell/page_reply.hpp"
#include "shell/services.hpp"

#include <fmt/format.h>

namespace veltrane::shell {

void handle_link_call(Shell& shell, std::string_view command, const json::Ordered& args,
                      const ReplySink& reply) {
    if (command != "open")
        return reply(not_supported("plugin:shell|" + std::string(command)));
    auto target = string_arg(args, "path");
    if (!target)
        return reply(missing_arg("path", "a string"));
    // The context's "open": true selects the built-in check; without it nothing is opened.
    if (!shell.context.link_opener_open || !link_target_allowed(*target))
        return reply(std::unexpected(fmt::format("Not allowed to open {}", *target)));
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(target->c_str(), nullptr, &error)) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        return reply(std::unexpected(fmt::format("Failed to open {}: {}", *target, message)));
    }
    reply(reply_none());
}

} // namespace veltrane::shell
