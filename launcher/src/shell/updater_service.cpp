// plugin:updater|*: the self-update service, with the context's settings and the app handle.
#include "self_update/updater_calls.hpp"
#include "shell/services.hpp"

namespace veltrane::shell {
namespace {

// Each handler captures the command as a string_view; the views below point at string literals,
// which have static storage, so they outlive every handler.
ServiceHandler updater_call(std::string_view command) {
    return [command](Shell& shell, const json::Value& args, const ReplySink& reply) {
        // Forwards the context's updater settings and the app handle, together with the page's
        // arguments and its reply sink.
        handle_updater_call(shell.context.updater, command, args, reply, shell.app);
    };
}

} // namespace

std::vector<ServiceEntry> updater_service_entries() {
    // All four entries share the one requirement Service::updater and differ only in the name
    // after "updater|", which is also the command passed on.
    const auto needs = Service::updater;
    return {{"updater|check", needs, updater_call("check")},
            {"updater|download", needs, updater_call("download")},
            {"updater|install", needs, updater_call("install")},
            {"updater|download_and_install", needs, updater_call("download_and_install")}};
}

} // namespace veltrane::shell
