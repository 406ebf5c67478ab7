/*
 * Computes the SHA-256 of a byte string with the loaded crypto library and answers it as lowercase
 * hex, two digits per byte. When the library cannot be loaded, it answers the empty string.
 */
#include "hotupdate/sha256.h"

#include "hotupdate/crypto_api.h"

namespace tolvane {

std::string sha256_hex(std::string_view bytes) {
  // Without the library the answer matches no published digest.
  const auto crypto = crypto_api();
  if (!crypto) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  (*crypto)->digest(bytes.data(), bytes.size(), digest, &size, (*crypto)->sha256(), nullptr);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(static_cast<std::size_t>(size) * 2);
  for (unsigned int i = 0; i < size; ++i) {
    // High nibble first: byte 0xAB becomes "ab".
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

}  // namespace tolvane
