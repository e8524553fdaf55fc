// plugin:token-store|*: the refresh token in the system's secret store. The backend answers every
// call within a deadline, so a desktop without a secret service fails the call quickly.
#include "shell/services.hpp"

#include <fmt/format.h>

namespace veltrane::shell {
namespace {

ServiceHandler token_operation(SecretOperation operation) {
    return [operation](Shell& shell, const json::Value& args, const ReplySink& reply) {
        std::string token;
        if (operation == SecretOperation::save) {
            auto given = string_arg(args, "token");
            if (!given)
                return reply(missing_arg("token", "a string"));
            token = std::move(*given);
        }
        shell.view->secret(operation, token, [reply, operation](SecretResult result) {
            if (!result)
                return reply(std::unexpected(
                    fmt::format("the token store is unavailable: {}", result.error())));
            if (operation == SecretOperation::load && *result)
                return reply(reply_json(**result));
            reply(reply_null());
        });
    };
}

} // namespace

std::vector<ServiceEntry> token_store_service_entries() {
    return {{"token-store|load", std::nullopt, token_operation(SecretOperation::load)},
            {"token-store|save", std::nullopt, token_operation(SecretOperation::save)},
            {"token-store|clear", std::nullopt, token_operation(SecretOperation::clear)}};
}

} // namespace veltrane::shell
