#pragma once
// Reply records of the game server shared by sign-in, registration and session renewal.

#include "json/record.hpp"

#include <optional>
#include <string>

namespace veltrane {

struct NakamaAuthResponse {
    std::string token;
    std::optional<std::string> refresh_token;
    std::optional<bool> created;
};

struct NakamaUser {
    std::string id;
    std::optional<std::string> username;
    std::optional<std::string> display_name;
    std::optional<std::string> metadata;
};

struct NakamaAccount {
    std::optional<NakamaUser> user;
};

const json::Record<NakamaAuthResponse>& record_of(std::type_identity<NakamaAuthResponse>);
const json::Record<NakamaUser>& record_of(std::type_identity<NakamaUser>);
const json::Record<NakamaAccount>& record_of(std::type_identity<NakamaAccount>);

// A whole reply body read as the record (object form, or a list of exactly one value per field).
std::expected<NakamaAuthResponse, std::string> read_auth_response(std::string_view body);
std::expected<NakamaAccount, std::string> read_account(std::string_view body);

// The user's id, or the empty text for an account without user.
std::string account_user_id(const NakamaAccount& account);
// The user's display name (an empty one included), or "Commander" when there is none.
std::string account_display_name(const NakamaAccount& account);

} // namespace veltrane
