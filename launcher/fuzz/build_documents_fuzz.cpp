// The CDN's documents: the channel pointer latest.json, the build manifest (also the installed
// manifest), its path rules and hub.json. A manifest that is read writes back to itself, and a
// record read in place from the parsed document is the record (or the refusal) that reading the
// document's Value gives; a path with a control character or a Windows device name in it is
// refused.

#include "commands/game/hub_json.hpp"
#include "commands/game_builds/build_documents.hpp"
#include "commands/updates/manifest_paths.hpp"
#include "fuzz_input.hpp"
#include "text/path_text.hpp"

using namespace veltrane;

namespace {

template <class T>
void same_as_value(std::string_view text, const std::expected<T, std::string>& read) {
    auto doc = json::parse(text);
    if (!doc) {
        fuzz::require(!read && read.error() == doc.error(), "the parser's refusal stands");
        return;
    }
    auto by_value = json::read_record(*doc, record_of(std::type_identity<T>{}));
    fuzz::require(read.has_value() == by_value.has_value(), "both ways agree on the verdict");
    if (read)
        fuzz::require(*read == *by_value, "both ways read the same record");
    else
        fuzz::require(read.error() == by_value.error(), "both ways refuse with one message");
}

void read_manifest(std::string_view text) {
    auto manifest = build_manifest_from_json(text);
    same_as_value(text, manifest);
    if (!manifest)
        return;
    (void)check_manifest_file_set(*manifest);
    auto again = build_manifest_from_json(build_manifest_to_json(*manifest));
    fuzz::require(again.has_value(), "a written manifest reads back");
    fuzz::require(*again == *manifest, "a written manifest reads back unchanged");
}

bool refused(std::string_view path) {
    auto verdict = validate_manifest_path(path);
    if (verdict)
        return false;
    fuzz::require(verdict.error().starts_with("Unsafe file path rejected ("),
                  "a refusal is the manifest's path error");
    fuzz::require(!holds_control_character(verdict.error()),
                  "a refusal shows no control character of the path");
    return true;
}

void check_path(std::string_view path) {
    (void)manifest_path_key(path);
    (void)is_reserved_path(path);
    if (refused(path))
        return;
    fuzz::require(!holds_control_character(path), "an accepted path holds no control character");
    // A NUL, or any other control character, anywhere in an accepted path gets it refused: the
    // system would cut the name short there.
    const char control = static_cast<char>(path.size() % 0x20);
    for (std::size_t at : {std::size_t{0}, path.size() / 2, path.size()})
        for (char c : {'\0', control, '\x7f'}) {
            std::string with(path);
            with.insert(at, 1, c);
            fuzz::require(refused(with), "a path with a control character is refused");
        }
    // A segment that names a Windows device, in any case and with any extension, is refused.
    for (std::string_view device : {"CON", "nul.txt", "Aux.tar.gz", "com7.pak", "LpT1", "prn .x"}) {
        std::string with = std::string(path) + (path.empty() ? "" : "/") + std::string(device);
        fuzz::require(refused(with), "a Windows device name is refused");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [which, rest] = fuzz::choose(fuzz::text_of(data, size), 4);
    switch (which) {
    case 0:
        same_as_value(rest, latest_info_from_json(rest));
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
