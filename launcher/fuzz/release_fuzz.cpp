// The self-update's release document, the public-key setting, the package signature and the
// launcher's version order.

#include "fuzz_input.hpp"
#include "self_update/minisign.hpp"
#include "self_update/release_document.hpp"
#include "self_update/version_order.hpp"

using namespace veltrane;
using namespace veltrane::self_update;

namespace {

// The first line must read for anything to be checked. Its text must read back, and the reread
// value's text must equal the first text; the texts are compared here, not the parsed values.
void check_versions(std::string_view text) {
    auto [left, right] = fuzz::split_at(text, '\n');
    auto a = parse_version(left);
    if (!a)
        return;
    auto written = parse_version(version_text(*a));
    fuzz::require(written.has_value(), "a version's text reads back");
    fuzz::require(version_text(*written) == version_text(*a), "a version's text is stable");
    fuzz::require(compare_versions(*a, *a) == std::strong_ordering::equal,
                  "a version equals itself");
    // A second line that doesn't read, or a missing one (split_at gives an empty text), skips only
    // the antisymmetry check.
    if (auto b = parse_version(right))
        fuzz::require(fuzz::mirrored(compare_versions(*a, *b), compare_versions(*b, *a)),
                      "the version order is antisymmetric");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // '0' and '1' read the same release document for two platforms, '2' and '3' the key setting
    // and signature, and '4' and up (modulo 5) the versions.
    auto [which, rest] = fuzz::choose(fuzz::text_of(data, size), 5);
    switch (which) {
    case 0:
        (void)read_release_document(rest, "linux-x86_64");
        break;
    case 1:
        (void)read_release_document(rest, "windows-x86_64");
        break;
    case 2:
        if (auto key = read_public_key_setting(rest))
            (void)key_id_text(key->key_id);
        break;
    case 3:
        (void)read_signature_text(rest);
        break;
    default:
        check_versions(rest);
        break;
    }
    return 0;
}
