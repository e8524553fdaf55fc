// plugin:app|*: the launcher's name, version and identifier.
#include "shell/services.hpp"

namespace veltrane::shell {
namespace {

// Serves both app|version and app|shell_version, so the two commands always answer the same
// package version text.
void version(Shell& shell, const json::Value&, const ReplySink& reply) {
    reply(reply_json(shell.context.package.version_text));
}

} // namespace

// No entry names a needed service (nullopt), so only the bridge's permission check can refuse
// these calls.
std::vector<ServiceEntry> app_service_entries() {
    return {
        {"app|version", std::nullopt, version},
        {"app|shell_version", std::nullopt, version},
        {"app|name", std::nullopt,
         [](Shell& shell, const json::Value&, const ReplySink& reply) {
             reply(reply_json(shell.context.package.name));
         }},
        {"app|identifier", std::nullopt,
         [](Shell& shell, const json::Value&, const ReplySink& reply) {
             reply(reply_json(shell.context.identifier));
         }},
    };
}

} // namespace veltrane::shell
