/*
 * Describes the game server's sign-in reply, user and account as JSON records and reads reply
 * bodies through the exact-record readers. It also gives an account's user id and display name,
 * with fallbacks for a missing user or name.
 */
#include "commands/auth/nakama_records.hpp"

#include "commands/game_server/exact_list_form.hpp"

namespace veltrane {

using json::field;
using json::Presence;

// Only token is required; refresh_token and created may be missing or null. Each record is a
// function static, built on first use and shared by every later read.
const json::Record<NakamaAuthResponse>& record_of(std::type_identity<NakamaAuthResponse>) {
    static const json::Record<NakamaAuthResponse> r{
        "struct NakamaAuthResponse",
        {field("token", &NakamaAuthResponse::token),
         field("refresh_token", &NakamaAuthResponse::refresh_token, Presence::optional_or_null),
         field("created", &NakamaAuthResponse::created, Presence::optional_or_null)}};
    return r;
}

const json::Record<NakamaUser>& record_of(std::type_identity<NakamaUser>) {
    static const json::Record<NakamaUser> r{
        "struct NakamaUser",
        {field("id", &NakamaUser::id),
         field("username", &NakamaUser::username, Presence::optional_or_null),
         field("display_name", &NakamaUser::display_name, Presence::optional_or_null),
         field("metadata", &NakamaUser::metadata, Presence::optional_or_null)}};
    return r;
}

const json::Record<NakamaAccount>& record_of(std::type_identity<NakamaAccount>) {
    // A custom reader reads the nested user with read_exact_record and puts field `user`: before
    // its refusal, so an error inside the user says where it arose.
    static const json::Record<NakamaAccount> r{
        "struct NakamaAccount",
        {{"user",
          Presence::optional_or_null,
          [](const json::Value& v, NakamaAccount& out) -> std::expected<void, std::string> {
              auto user = read_exact_record(v, record_of(std::type_identity<NakamaUser>{}));
              if (!user)
                  return std::unexpected(fmt::format("field `user`: {}", user.error()));
              out.user = std::move(*user);
              return {};
          },
          {}}}};
    return r;
}

std::expected<NakamaAuthResponse, std::string> read_auth_response(std::string_view body) {
    return read_exact_record_text(body, record_of(std::type_identity<NakamaAuthResponse>{}));
}

std::expected<NakamaAccount, std::string> read_account(std::string_view body) {
    return read_exact_record_text(body, record_of(std::type_identity<NakamaAccount>{}));
}

// An account with no user gives an empty id.
std::string account_user_id(const NakamaAccount& account) {
    return account.user ? account.user->id : std::string();
}

// A user without display_name, or no user at all, is shown as Commander; a present but empty
// display_name is returned as it is.
std::string account_display_name(const NakamaAccount& account) {
    if (account.user && account.user->display_name)
        return *account.user->display_name;
    return "Commander";
}

} // namespace veltrane
