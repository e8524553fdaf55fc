// The CDN's documents: the channel pointer latest.json, the build manifest (also the installed
// manifest), its path rules and hub.json. A manifest that is read writes back to itself.

#include "commands/game/hub_json.hpp"
#include "commands/game_builds/build_documents.hpp"
#include "commands/game_builds/manifest_paths.hpp"
#include "fuzz_input.hpp"

using namespace veltrane;

namespace {

void read_manifest(std::string_view text) {
    auto manifest = build_manifest_from_json(text);
    if (!manifest)
        return;
    (void)check_manifest_file_set(*manifest);
    auto again = build_manifest_from_json(build_manifest_to_json(*manifest));
    fuzz::require(again.has_value(), "a written manifest reads back");
    fuzz::require(*again == *manifest, "a written manifest reads back unchanged");
}

void check_path(std::string_view path) {
    (void)validate_manifest_path(path);
    (void)manifest_path_key(path);
    (void)is_reserved_path(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [which, rest] = fuzz::choose(fuzz::text_of(data, size), 4);
    switch (which) {
    case 0:
        (void)latest_info_from_json(rest);
        break;
    case 1:
        read_manifest(rest);
        break;
    case 2:
        check_path(rest);
        break;
    default:
        (void)hub_json_from_json(rest);
        break;
    }
    return 0;
}
