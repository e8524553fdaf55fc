#pragma once
// The documents of a published build: the channel pointer latest.json, the build manifest (also
// kept as installed_manifest.json in the install folder).

#include "json/record.hpp"
#include "json/write.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

struct LatestInfo {
    std::string version;
    std::string manifest_url;

    bool operator==(const LatestInfo&) const = default;
};

struct ManifestFile {
    std::string path;
    std::string hash_sha256;
    std::uint64_t size = 0;
    std::uint64_t compressed_size = 0;
    std::string download_url;

    bool operator==(const ManifestFile&) const = default;
};

struct BuildManifest {
    std::string version;
    std::string channel;
    std::string timestamp;
    std::optional<std::string> min_launcher_version;
    std::vector<ManifestFile> files;
    std::uint64_t total_size = 0;
    std::uint64_t total_compressed = 0;

    bool operator==(const BuildManifest&) const = default;
};

const json::Record<LatestInfo>& record_of(std::type_identity<LatestInfo>);
const json::Record<ManifestFile>& record_of(std::type_identity<ManifestFile>);
const json::Record<BuildManifest>& record_of(std::type_identity<BuildManifest>);

std::expected<LatestInfo, std::string> latest_info_from_json(std::string_view body);
// A manifest can hold a hundred thousand files: the update check reads its two with a reader it
// keeps (json::Parser).
std::expected<BuildManifest, std::string> build_manifest_from_json(std::string_view text,
                                                                   json::Parser& reader);
std::expected<BuildManifest, std::string> build_manifest_from_json(std::string_view text);
std::expected<ManifestFile, std::string> manifest_file_from_json(const json::Value& value);

// The indented text of installed_manifest.json: every key always written, fixed key orders.
std::string build_manifest_to_json(const BuildManifest& manifest);
json::Ordered build_manifest_to_ordered(const BuildManifest& manifest);

} // namespace veltrane
