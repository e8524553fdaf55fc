#pragma once
// The requests the launcher sends to the game server, built from the configuration and the
// command's values. Addresses are `nakama_url` exactly as configured followed by the path; bodies
// are compact JSON objects with their keys in ascending byte order.

#include "config/launcher_config.hpp"
#include "http/http_client.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrane {

// "Basic " and the base64 of `nakama_key` followed by ":" (the key as user name, no password).
std::string server_key_header(const LauncherConfig& config);
std::string server_key_header(); // from launcher_config()

std::string bearer_header(std::string_view access_token);

// A compact JSON object of string members, written in ascending byte order of their keys.
std::string json_object_body(std::vector<std::pair<std::string_view, std::string_view>> members);

http::Request email_authentication_request(const LauncherConfig& config, std::string_view email,
                                           std::string_view password);
http::Request email_registration_request(const LauncherConfig& config, std::string_view email,
                                         std::string_view password, std::string_view display_name);
http::Request display_name_update_request(const LauncherConfig& config,
                                          std::string_view access_token,
                                          std::string_view display_name);
http::Request account_request(const LauncherConfig& config, std::string_view access_token);
http::Request session_refresh_request(const LauncherConfig& config, std::string_view refresh_token);
http::Request sign_out_request(const LauncherConfig& config, std::string_view access_token,
                               std::string_view refresh_token);
http::Request reset_mail_request(const LauncherConfig& config, std::string_view email);
http::Request reset_confirmation_request(const LauncherConfig& config, std::string_view token,
                                         std::string_view new_password);
// Bearer with the access token when one is given, the server key otherwise.
http::Request news_listing_request(const LauncherConfig& config, std::uint32_t limit,
                                   std::string_view access_token);

} // namespace veltrane
