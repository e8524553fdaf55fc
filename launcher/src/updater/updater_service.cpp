/*
 * Answers every updater call at once with an error naming the command as not supported.
 */
#include "updater/updater_service.hpp"

namespace veltrane {

void handle_updater_call(std::string_view command, const json::Value&, ReplySink reply,
                         UpdaterHost) {
    reply(std::unexpected("plugin:updater|" + std::string(command) + " is not supported"));
}

} // namespace veltrane
