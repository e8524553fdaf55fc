// The text helpers: UTF-8 repair, percent-encoding, semantic versions, RFC 3339 dates and the
// install-path rules.

#include "commands/game/path_rules.hpp"
#include "fuzz_input.hpp"
#include "self_update/rfc3339.hpp"
#include "text/percent_encoding.hpp"
#include "text/semver.hpp"
#include "text/utf8.hpp"

using namespace veltrane;

namespace {

// Any text, valid or not, must repair to valid UTF-8, and valid text must come out unchanged and
// stay valid when trimmed. Both encoders must give printable ASCII with no space. Since encoding
// an encoded path changes nothing, the path encoder leaves the % of its own escapes as they are.
void check_utf8(std::string_view text) {
    std::string repaired = text::to_valid_utf8(text);
    fuzz::require(text::is_valid_utf8(repaired), "repaired text is valid UTF-8");
    if (text::is_valid_utf8(text)) {
        fuzz::require(repaired == text, "valid text is kept as it is");
        (void)text::scalar_count(text);
        fuzz::require(text::is_valid_utf8(text::trim(text)), "trimmed valid text stays valid");
    }
    std::string encoded = text::percent_encode(text);
    // Comparing as char works whatever its signedness: a byte above 0x7f is negative when char is
    // signed and above 0x7f when it isn't, so it fails either bound.
    for (char c : encoded)
        fuzz::require(c > 0x20 && c < 0x7f, "percent-encoded text is printable ASCII");
    std::string path = text::percent_encode_path(text);
    for (char c : path)
        fuzz::require(c > 0x20 && c < 0x7f, "an encoded path is printable ASCII");
    fuzz::require(text::percent_encode_path(path) == path, "an encoded path stays as it is");
}

// The order must be reflexive and, when the second line also reads, antisymmetric; unlike the
// launcher's version order, there is no text round trip here.
void check_semver(std::string_view text) {
    auto [left, right] = fuzz::split_at(text, '\n');
    auto a = text::parse_semver(left);
    if (!a)
        return;
    fuzz::require(text::compare_semver(*a, *a) == std::strong_ordering::equal,
                  "a version equals itself");
    if (auto b = text::parse_semver(right))
        fuzz::require(fuzz::mirrored(text::compare_semver(*a, *b), text::compare_semver(*b, *a)),
                      "the version order is antisymmetric");
}

// These four helpers are only run for crashes; their answers are thrown away.
void check_install_path(std::string_view text) {
    (void)check_install_path_text(text);
    (void)is_windows_absolute_path(text);
    (void)is_windows_system_folder(text);
    (void)lower_case(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // '3' and up (modulo 4) go to the install-path helpers; the RFC 3339 check takes the whole
    // rest as one text.
    auto [which, rest] = fuzz::choose(fuzz::text_of(data, size), 4);
    switch (which) {
    case 0:
        check_utf8(rest);
        break;
    case 1:
        check_semver(rest);
        break;
    case 2:
        (void)self_update::is_rfc3339_date_time(rest);
        break;
    default:
        check_install_path(rest);
        break;
    }
    return 0;
}
