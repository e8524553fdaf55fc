#pragma once
// What the self-update service works with: where the release document is, which key signs the
// packages, which platform's package this build installs, and the running version. The launcher
// uses the built-in values; tests hand their own.

#include "http/http_client.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace veltrane::updater {

struct UpdaterSettings {
    std::string endpoint;            // https address of the release document
    std::string pubkey;              // base64 of the minisign public key file
    std::string platform_key;        // the release document's platform entry for this build
    std::string current_version;     // the running launcher's version
    std::string ca_file;             // trusted authorities (PEM); empty: the system trust store
    std::filesystem::path temp_root; // where private download folders go; empty: system temp
    std::uint64_t max_document_bytes = 1u << 20;
    std::uint64_t max_package_bytes = 512ull << 20;
    http::Timeouts timeouts; // the package: connect, head and stall limits; the document: whole
};

// The values fixed when the launcher was built.
UpdaterSettings builtin_updater_settings();

} // namespace veltrane::updater
