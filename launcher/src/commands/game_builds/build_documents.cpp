/*
 * Reads and writes the build documents as JSON. Each record_of returns a function-local static
 * table, built on first use, that pairs each JSON key with a struct member. The readers pass these
 * tables to the generic json record readers. Writing goes the other way by hand: the code builds
 * ordered JSON objects, so the keys come out in a fixed order.
 */
#include "commands/game_builds/build_documents.hpp"

namespace veltrane {

using json::field;
using json::Presence;

const json::Record<LatestInfo>& record_of(std::type_identity<LatestInfo>) {
    static const json::Record<LatestInfo> r{
        "struct LatestInfo",
        {field("version", &LatestInfo::version), field("manifest_url", &LatestInfo::manifest_url)}};
    return r;
}

const json::Record<ManifestFile>& record_of(std::type_identity<ManifestFile>) {
    static const json::Record<ManifestFile> r{
        "struct ManifestFile",
        {field("path", &ManifestFile::path), field("hash_sha256", &ManifestFile::hash_sha256),
         field("size", &ManifestFile::size),
         field("compressed_size", &ManifestFile::compressed_size),
         field("download_url", &ManifestFile::download_url)}};
    return r;
}

const json::Record<BuildManifest>& record_of(std::type_identity<BuildManifest>) {
    static const json::Record<BuildManifest> r{
        "struct BuildManifest",
        {field("version", &BuildManifest::version), field("channel", &BuildManifest::channel),
         field("timestamp", &BuildManifest::timestamp),
         field("min_launcher_version", &BuildManifest::min_launcher_version, Presence::optional),
         field("files", &BuildManifest::files), field("total_size", &BuildManifest::total_size),
         field("total_compressed", &BuildManifest::total_compressed)}};
    return r;
}

std::expected<LatestInfo, std::string> latest_info_from_json(std::string_view body) {
    return json::read_record_text(body, record_of(std::type_identity<LatestInfo>{}));
}

std::expected<BuildManifest, std::string> build_manifest_from_json(std::string_view text,
                                                                   json::Parser& reader) {
    return json::read_record_text(reader, text, record_of(std::type_identity<BuildManifest>{}));
}

std::expected<BuildManifest, std::string> build_manifest_from_json(std::string_view text) {
    json::Parser reader;
    return build_manifest_from_json(text, reader);
}

std::expected<ManifestFile, std::string> manifest_file_from_json(const json::Value& value) {
    return json::read_record(value, record_of(std::type_identity<ManifestFile>{}));
}

json::Ordered build_manifest_to_ordered(const BuildManifest& m) {
    json::Ordered files = json::Ordered::array();
    // Each file entry is rebuilt member by member, in the same key order as the ManifestFile
    // table.
    for (const auto& f : m.files) {
        json::Ordered o = json::Ordered::object();
        o["path"] = f.path;
        o["hash_sha256"] = f.hash_sha256;
        o["size"] = f.size;
        o["compressed_size"] = f.compressed_size;
        o["download_url"] = f.download_url;
        files.push_back(std::move(o));
    }
    json::Ordered o = json::Ordered::object();
    o["version"] = m.version;
    o["channel"] = m.channel;
    o["timestamp"] = m.timestamp;
    // An absent min_launcher_version is written as null rather than left out, so every key is
    // always present in the written file.
    o["min_launcher_version"] =
        m.min_launcher_version ? json::Ordered(*m.min_launcher_version) : json::Ordered(nullptr);
    o["files"] = std::move(files);
    o["total_size"] = m.total_size;
    o["total_compressed"] = m.total_compressed;
    return o;
}

std::string build_manifest_to_json(const BuildManifest& m) {
    // The indented output keeps the insertion order used above.
    return json::write_indented(build_manifest_to_ordered(m));
}

} // namespace veltrane
