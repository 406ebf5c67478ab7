/*
 * Tests base64 and the signature format the shell uses for bundles: key texts, signing,
 * verification, and byte-for-byte agreement with the repository's update-key tool. Keys come from
 * make_test_key or from the tool. Signatures travel as base64 of their text form.
 */
#include "hotupdate/signature.h"

#include <gtest/gtest.h>

#include "update_test_support.h"

namespace tolvane {
namespace {

using testing::read_file;
using testing::TempDir;

// Lengths 0 to 4 cover every padding case, and the last input adds a zero byte and bytes above
// 0x7f. The empty input is only encoded.
TEST(Base64, RoundTripsEveryTailLength) {
  for (const std::string& bytes :
       std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)}) {
    const auto encoded = base64_encode(bytes);
    EXPECT_EQ(encoded.size() % 4, 0u);
    if (bytes.empty()) continue;
    EXPECT_EQ(base64_decode(encoded).value(), bytes);
  }
  // Three bytes need no padding and two leave one '='. Decoding rejects a length that isn't a
  // multiple of four, and any character outside the alphabet.
  EXPECT_EQ(base64_encode("Man"), "TWFu");
  EXPECT_EQ(base64_encode("Ma"), "TWE=");
  EXPECT_FALSE(base64_decode("TWF"));
  EXPECT_FALSE(base64_decode("TW!u"));
}

TEST(Signature, KeyTextsHaveTheirFixedForm) {
  const SecretKey secret = generate_secret_key().value();
  const std::string text = public_key_text(public_part(secret));
  EXPECT_TRUE(text.starts_with("untrusted comment: minisign public key: "));
  // 114 bytes are 38 groups of three, so they encode to 38 × 4 = 152 characters, the length of the
  // public key setting.
  EXPECT_EQ(text.size(), 114u);
  EXPECT_EQ(base64_encode(text).size(), 152u);
  const PublicKey back = parse_public_key(base64_encode(text)).value();
  EXPECT_EQ(back.key, secret.public_key);
  EXPECT_EQ(back.key_id, secret.key_id);
  // The secret key text parses back to the same seed.
  const SecretKey secret_back = parse_secret_key(secret_key_text(secret)).value();
  EXPECT_EQ(secret_back.seed, secret.seed);
}

TEST(Signature, VerifiesOnlyTheSignedBytesWithTheRightKey) {
  const auto key = testing::make_test_key();
  const auto other = testing::make_test_key();
  const std::string message = "bundle bytes";
  const std::string signature = key.sign(message);
  EXPECT_TRUE(verify_signature(key.public_setting, signature, message));
  // The text form itself is accepted as well as its base64.
  EXPECT_TRUE(verify_signature(key.public_setting, base64_decode(signature).value(), message));
  EXPECT_EQ(verify_signature(key.public_setting, signature, "bundle bytez").error(),
            "signature does not match");
  EXPECT_EQ(verify_signature(other.public_setting, signature, message).error(), "signed by another key");
  // An empty signature, an empty setting, and a text whose body is no signature all fail.
  EXPECT_FALSE(verify_signature(key.public_setting, "", message));
  EXPECT_FALSE(verify_signature("", signature, message));
  EXPECT_FALSE(verify_signature(key.public_setting, base64_encode("untrusted comment: x\nAAAA\n"), message));
}

// The shell script that signs releases and the shell must agree on every
// byte of the format.
TEST(Signature, AgreesWithTheKeyTool) {
  TempDir dir;
  const std::string tool = testing::tool("update-key");
  const auto run = testing::run_command;
  const std::string keys = (dir.path() / "keys").string();
  // generate writes update.key and update.pub into keys; setting prints the base64 setting.
  run(tool + " generate " + keys);
  const std::string setting = run(tool + " setting " + keys + "/update.pub");
  EXPECT_EQ(setting.size(), 152u);
  const SecretKey secret = parse_secret_key(read_file(dir.path() / "keys/update.key")).value();
  EXPECT_EQ(parse_public_key(setting).value().key, secret.public_key);

  testing::write_file(dir.path() / "file", "payload\n");
  const std::string signature = run(tool + " sign " + keys + "/update.key " + (dir.path() / "file").string());
  EXPECT_TRUE(verify_signature(setting, signature, "payload\n"));
  // The trailing newline is part of the signed bytes, so "payload" without it fails.
  EXPECT_FALSE(verify_signature(setting, signature, "payload"));
  // A signature from sign_message verifies too once base64-encoded.
  EXPECT_TRUE(verify_signature(setting, base64_encode(sign_message(secret, "x").value()), "x"));
}

}  // namespace
}  // namespace tolvane
