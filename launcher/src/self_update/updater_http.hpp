#pragma once
// The self-update's requests: https only (addresses and redirects), certificates and host names
// verified against the system trust store or the settings' CA file.

#include "http/http_client.hpp"
#include "self_update/updater_settings.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace veltrane::self_update {

// Whether the address starts with "https://" (scheme compared without regard to case).
bool is_https_url(std::string_view url);

// A client for the update requests with these timeouts; CA file from the settings.
std::expected<http::Client, std::string> updater_client(const UpdaterSettings& settings,
                                                        http::Timeouts timeouts);

// A GET of an https address that follows up to five https redirects.
http::Request updater_request(const std::string& url);

// Fetches the release document's text (at most `max_document_bytes`).
std::expected<std::string, std::string> fetch_release_document(const UpdaterSettings& settings);

} // namespace veltrane::self_update
