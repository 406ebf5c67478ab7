/*
 * Makes bearer tokens from libsodium random bytes and hashes them with OpenSSL SHA-256, both
 * written as lowercase hex.
 */
#include "auth/token.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <array>

namespace tolvane::auth {

namespace {
std::string to_hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // The high nibble comes first, so each byte becomes two characters; 0x3f gives "3f".
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0f]);
  }
  return out;
}
}  // namespace

std::string new_token() {
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return to_hex(bytes.data(), bytes.size());
}

std::string sha256_hex(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr);
  // EVP_Digest reports the digest length in size, 32 bytes for SHA-256, which gives 64 hex
  // characters.
  return to_hex(digest.data(), size);
}

}  // namespace tolvane::auth
