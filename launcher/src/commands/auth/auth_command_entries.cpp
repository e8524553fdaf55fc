#include "commands/auth/auth_command_entries.hpp"
#include "commands/auth/password_reset.hpp"
#include "commands/auth/session_renewal.hpp"
#include "commands/auth/sign_in.hpp"
#include "config/launcher_config.hpp"
#include "dispatch/command_args.hpp"
#include "http/http_client.hpp"

namespace veltrane {

std::vector<CommandEntry> auth_command_entries() {
    return {
        {"login", Runs::task,
         [](const PageCall& call) -> CommandResult {
             auto email = required_text(call, "email");
             if (!email)
                 return std::unexpected(email.error());
             auto password = required_text(call, "password");
             if (!password)
                 return std::unexpected(password.error());
             return reply_from(
                 login(launcher_config(), http::http_client(), system_clock(), *email, *password),
                 session_to_ordered);
         }},
        {"register", Runs::task,
         [](const PageCall& call) -> CommandResult {
             auto email = required_text(call, "email");
             if (!email)
                 return std::unexpected(email.error());
             auto password = required_text(call, "password");
             if (!password)
                 return std::unexpected(password.error());
             auto display_name = required_text(call, "displayName");
             if (!display_name)
                 return std::unexpected(display_name.error());
             return reply_from(register_account(launcher_config(), http::http_client(),
                                                system_clock(), *email, *password, *display_name),
                               session_to_ordered);
         }},
        {"get_session", Runs::task,
         [](const PageCall& call) -> CommandResult {
             auto refresh_token = required_text(call, "refreshToken");
             if (!refresh_token)
                 return std::unexpected(refresh_token.error());
             return reply_from(get_session(launcher_config(), http::http_client(), system_clock(),
                                           *refresh_token),
                               session_to_ordered);
         }},
        {"logout", Runs::task,
         [](const PageCall& call) -> CommandResult {
             auto access_token = required_text(call, "accessToken");
             if (!access_token)
                 return std::unexpected(access_token.error());
             auto refresh_token = optional_text(call, "refreshToken");
             if (!refresh_token)
                 return std::unexpected(refresh_token.error());
             logout(launcher_config(), http::http_client(), *access_token,
                    refresh_token->value_or(""));
             return reply_null();
         }},
        {"reset_password", Runs::task,
         [](const PageCall& call) -> CommandResult {
             auto email = required_text(call, "email");
             if (!email)
                 return std::unexpected(email.error());
             return reply_from(reset_password(launcher_config(), http::http_client(), *email));
         }},
        {"confirm_password_reset", Runs::task,
         [](const PageCall& call) -> CommandResult {
             auto token = required_text(call, "token");
             if (!token)
                 return std::unexpected(token.error());
             auto new_password = required_text(call, "newPassword");
             if (!new_password)
                 return std::unexpected(new_password.error());
             return reply_from(confirm_password_reset(launcher_config(), http::http_client(),
                                                      *token, *new_password));
         }},
    };
}

} // namespace veltrane
