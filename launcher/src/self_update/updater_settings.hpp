#pragma once
// What the self-update service works with: where the release document is, which key signs the
// packages, which platform's package this build installs, and the running version. The launcher's
// values are part of its application context; tests hand their own.

#include "http/http_client.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace veltrane::self_update {

struct UpdaterSettings {
    std::vector<std::string> endpoints; // the release document, https only; the first is read
    std::string pubkey;          // base64 of the minisign public key file (comment line + key line)
    std::string platform_key;    // the release document's platform entry for this build
    std::string current_version; // the running launcher's version
    std::string ca_file;         // trusted authorities (PEM); empty: the system trust store
    std::filesystem::path temp_root; // where private download folders go; empty: system temp
    std::uint64_t max_document_bytes = 1u << 20;
    std::uint64_t max_package_bytes = 512ull << 20;
    http::Timeouts timeouts; // the package: connect, head and stall limits; the document: whole
};

// The address of the release document: the first endpoint, empty when there is none.
std::string release_endpoint(const UpdaterSettings& settings);

} // namespace veltrane::self_update
