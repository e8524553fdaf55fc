// plugin:app|*: the launcher's name, version and identifier.
#include "shell/page_reply.hpp"
#include "shell/services.hpp"

namespace veltrane::shell {

void handle_app_call(Shell& shell, std::string_view command, const json::Ordered&,
                     const ReplySink& reply) {
    const auto& package = shell.context.package;
    if (command == "version" || command == "shell_version")
        reply(reply_value(package.version_text));
    else if (command == "name")
        reply(reply_value(package.name));
    else if (command == "identifier")
        reply(reply_value(shell.context.identifier));
    else
        reply(not_supported("plugin:app|" + std::string(command)));
}

} // namespace veltrane::shell
