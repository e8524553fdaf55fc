/*
 * Tests the reading of the launcher's public key setting and of signature text, and file
 * verification against them. The parameterized cases feed read_public_key_setting base64 text and
 * expect either acceptance or a refusal containing a given phrase. The second test generates a
 * key, signs a small file in both the prehashed and the legacy form, and checks that the key id,
 * trusted comment and verification agree with the key.
 */
#include "self_update/minisign.hpp"
#include "support/update_release_host.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace veltrane::self_update {
namespace {

struct KeyCase {
    const char* name;
    std::string setting;
    const char* error_part; // null: accepted
};

class PublicKeySetting : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PublicKeySetting, ReadsOnlyAMinisignPublicKeyFile) {
    const auto& c = GetParam();
    auto key = read_public_key_setting(c.setting);
    // A null error_part marks a setting that must be accepted.
    if (!c.error_part) {
        EXPECT_TRUE(key.has_value()) << key.error();
        return;
    }
    ASSERT_FALSE(key.has_value());
    // Only the phrase has to appear within the error, not the whole message.
    EXPECT_NE(key.error().find(c.error_part), std::string::npos) << key.error();
}

// The same key line appears in accepted and in refused cases, so each refusal below comes from the
// text framed around it.
const std::string key_line = "RWR14F+bK/TGxJRIC3soupLVKCS8Tj4Hc0fhz9itBeF/+wDsi2BR9r75";

INSTANTIATE_TEST_SUITE_P(
    Cases, PublicKeySetting,
    ::testing::Values(
        KeyCase{"KeyFile",
                test::base64("untrusted comment: minisign public key C4C6F42B9B5FE075\n" +
                             key_line + "\n"),
                nullptr},
        KeyCase{"NoFinalLineEnd", test::base64("untrusted comment: k\n" + key_line), nullptr},
        KeyCase{"Empty", "", "not valid base64"},
        KeyCase{"NotBase64", "untrusted comment: k", "not valid base64"},
        KeyCase{"BareKeyLine", key_line, "not a minisign public key"},
        KeyCase{"NoComment", test::base64(key_line + "\n" + key_line + "\n"),
                "not a minisign public key"},
        KeyCase{"ShortKey", test::base64("untrusted comment: k\nRWR14F+bK/TGxJRI\n"),
                "not a minisign Ed25519 public key"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MinisignSignatureText, KeyIdAndAlgorithmComeFromTheFile) {
    test::ScratchFolder folder;
    auto key = test::make_signing_key(folder.path(), "k");
    // An empty setting means the key could not be generated.
    ASSERT_FALSE(key.pubkey_setting.empty());
    auto file = folder.path() / "data.bin";
    std::ofstream(file) << "payload";
    auto public_key = read_public_key_setting(key.pubkey_setting);
    ASSERT_TRUE(public_key.has_value()) << public_key.error();
    for (bool legacy : {false, true}) {
        auto sig = read_signature_text(test::base64(test::sign_file(key, file, legacy, "hello")));
        ASSERT_TRUE(sig.has_value()) << sig.error();
        // The prehashed flag is the opposite of `legacy`.
        EXPECT_EQ(sig->prehashed, !legacy);
        EXPECT_EQ(sig->key_id, public_key->key_id);
        EXPECT_EQ(sig->trusted_comment, "hello");
        // The cap of 1 << 20 = 1048576 bytes is far above the 7 bytes of "payload".
        EXPECT_TRUE(verify_file(file, *sig, *public_key, 1 << 20).has_value());
        if (legacy) { // checked in memory, so bounded
            // A cap of 3 bytes is below the 7-byte file, so the legacy check refuses it.
            EXPECT_FALSE(verify_file(file, *sig, *public_key, 3).has_value());
        }
    }
}

} // namespace
} // namespace veltrane::self_update
