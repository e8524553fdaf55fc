#pragma once
// The launcher's release document: the version on offer, optional notes and date, and per
// platform the installer package's address and its minisign signature (base64 of the .minisig
// file). Read with the strict record reader; other keys are ignored.

#include "self_update/version_order.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::self_update {

struct ReleaseOffer {
    Version version;          // from `version`, else `name`, leading "v" characters dropped
    std::string version_text; // that text without the "v" characters
    std::optional<std::string> notes;
    std::optional<std::string> pub_date; // checked to be an RFC 3339 date and time
    std::string url;                     // of this platform's installer package
    std::string signature;               // base64 of the package's signature file
};

// Reads the document and picks the entry of `platform_key` from `platforms`, or the top-level
// `url` and `signature` when the document has no `platforms`.
std::expected<ReleaseOffer, std::string> read_release_document(std::string_view text,
                                                               std::string_view platform_key);

} // namespace veltrane::self_update
