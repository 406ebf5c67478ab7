#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tolvane {

// Ed25519 keys and signatures in a minisign-style two-line text form
// (first line "untrusted comment: ...", second line base64 of the binary
// record). Wherever such a text travels in a setting or a JSON member it is
// carried as the base64 of the whole two-line text; the readers below take
// either form. The format is described in shell/src/hotupdate/README.md.

struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

struct SecretKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> seed{};
  std::array<unsigned char, 32> public_key{};
};

std::string base64_encode(std::string_view bytes);
std::expected<std::string, std::string> base64_decode(std::string_view text);

std::expected<PublicKey, std::string> parse_public_key(std::string_view text);
std::expected<SecretKey, std::string> parse_secret_key(std::string_view text);

// The two-line text forms, each line ending in "\n".
std::string public_key_text(const PublicKey& key);
std::string secret_key_text(const SecretKey& key);

std::expected<SecretKey, std::string> generate_secret_key();
PublicKey public_part(const SecretKey& key);

// The signature's two-line text form of `message`.
std::expected<std::string, std::string> sign_message(const SecretKey& key, std::string_view message);

// Succeeds when `signature` (text or base64 of the text) is a signature of
// `message` by `key`; otherwise an English reason (format, other key,
// mismatch) for logs and tests.
std::expected<void, std::string> verify_signature(std::string_view public_key, std::string_view signature,
                                                  std::string_view message);

}  // namespace tolvane
