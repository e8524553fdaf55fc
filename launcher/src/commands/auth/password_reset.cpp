/*
 * Sends the password reset mail and confirms a reset through game server procedures, turning each
 * outcome into either nothing or a message for the page. reset_password looks only at the reply's
 * status. confirm_password_reset checks the token and password locally first, then reads the
 * procedure reply as a NakamaRpcResponse and passes its payload text to reset_answer_outcome,
 * which decides from the payload's success and message members.
 */
#include "commands/auth/password_reset.hpp"

#include "commands/game_server/exact_list_form.hpp"
#include "commands/game_server/game_server_requests.hpp"
#include "text/utf8.hpp"

namespace veltrane {

// Built once on first use; an absent or null payload both leave the field empty.
const json::Record<NakamaRpcResponse>& record_of(std::type_identity<NakamaRpcResponse>) {
    static const json::Record<NakamaRpcResponse> r{
        "struct NakamaRpcResponse",
        {json::field("payload", &NakamaRpcResponse::payload, json::Presence::optional_or_null)}};
    return r;
}

std::expected<NakamaRpcResponse, std::string> read_rpc_response(std::string_view body) {
    return read_exact_record_text(body, record_of(std::type_identity<NakamaRpcResponse>{}));
}

std::expected<void, std::string>
reset_password(const LauncherConfig& config, const ClientOrError& client, std::string_view email) {
    if (!client)
        return std::unexpected(client.error());
    auto reply = exchange(*client, reset_mail_request(config, email));
    if (!reply)
        return std::unexpected("Network error: " + reply.error());
    if (!reply->succeeded())
        return std::unexpected("Failed to send reset email. Please check your email address.");
    return {};
}

// find_last takes the last member of a name, so a payload with two success members is judged by
// the second; a success that is not the boolean true, such as the string "true", falls through to
// the message.
std::expected<void, std::string> reset_answer_outcome(std::string_view payload_text) {
    auto answer = json::parse(payload_text);
    if (!answer)
        return std::unexpected("Payload parse error: " + answer.error());
    const json::Value* success = json::find_last(*answer, "success");
    if (success && success->kind == json::Kind::boolean && success->boolean)
        return {};
    const json::Value* message = json::find_last(*answer, "message");
    if (message && message->kind == json::Kind::string)
        return std::unexpected(message->text);
    return std::unexpected("Password reset failed.");
}

std::expected<void, std::string> confirm_password_reset(const LauncherConfig& config,
                                                        const ClientOrError& client,
                                                        std::string_view token,
                                                        std::string_view new_password) {
    std::string trimmed_token = text::trim(token);
    if (trimmed_token.empty())
        return std::unexpected("Reset token is required.");
    // Counts Unicode scalars, not bytes: seven letters with one accented letter take eight bytes
    // but count seven and are refused.
    if (text::scalar_count(new_password) < 8)
        return std::unexpected("Password must be at least 8 characters.");
    if (!client)
        return std::unexpected(client.error());
    auto rpc = read_reply(
        *client, reset_confirmation_request(config, trimmed_token, new_password), "Network error: ",
        [](long) { return std::string("Password reset failed. The link may have expired."); },
        read_rpc_response);
    if (!rpc)
        return std::unexpected(rpc.error());
    // A reply without payload reads as "{}", which has no success member and so ends in the
    // generic failure.
    return reset_answer_outcome(rpc->payload.value_or("{}"));
}

} // namespace veltrane
