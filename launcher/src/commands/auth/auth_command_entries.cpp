/*
 * Lists the six auth commands, all run as tasks. Each lambda gets the values read by the argument
 * readers listed after it and calls the sign-in, session or reset code with the process's config,
 * HTTP client and, where needed, the clock.
 */
#include "commands/auth/password_reset.hpp"
#include "commands/auth/session_renewal.hpp"
#include "commands/auth/sign_in.hpp"
#include "commands/command_entries.hpp"
#include "config/launcher_config.hpp"
#include "dispatch/command_args.hpp"
#include "http/http_client.hpp"

namespace veltrane {

std::vector<CommandEntry> auth_command_entries() {
    return {
        {"login", Runs::task,
         taking(
             [](const std::string& email, const std::string& password) {
                 // login, register and get_session turn the session they get into the reply with
                 // session_to_ordered.
                 return reply_from(
                     login(launcher_config(), http::http_client(), system_clock(), email, password),
                     session_to_ordered);
             },
             text_arg("email"), text_arg("password"))},
        {"register", Runs::task,
         taking(
             [](const std::string& email, const std::string& password,
                const std::string& display_name) {
                 // The page's argument keys are camelCase (displayName, refreshToken,
                 // newPassword), unlike the C++ names.
                 return reply_from(register_account(launcher_config(), http::http_client(),
                                                    system_clock(), email, password, display_name),
                                   session_to_ordered);
             },
             text_arg("email"), text_arg("password"), text_arg("displayName"))},
        {"get_session", Runs::task,
         taking(
             [](const std::string& refresh_token) {
                 return reply_from(get_session(launcher_config(), http::http_client(),
                                               system_clock(), refresh_token),
                                   session_to_ordered);
             },
             text_arg("refreshToken"))},
        {"logout", Runs::task,
         taking(
             [](const std::string& access_token, const std::optional<std::string>& refresh_token) {
                 // A missing refreshToken is passed as an empty string, and the page gets null
                 // whatever logout did.
                 logout(launcher_config(), http::http_client(), access_token,
                        refresh_token.value_or(""));
                 return reply_null();
             },
             text_arg("accessToken"), optional_text_arg("refreshToken"))},
        {"reset_password", Runs::task,
         taking(
             [](const std::string& email) {
                 // The two reset commands hand their result to reply_from with no writer of their
                 // own.
                 return reply_from(reset_password(launcher_config(), http::http_client(), email));
             },
             text_arg("email"))},
        {"confirm_password_reset", Runs::task,
         taking(
             [](const std::string& token, const std::string& new_password) {
                 return reply_from(confirm_password_reset(launcher_config(), http::http_client(),
                                                          token, new_password));
             },
             text_arg("token"), text_arg("newPassword"))},
    };
}

} // namespace veltrane
