#include "auth/password.h"

#include <sodium.h>

#include <array>
#include <mutex>

namespace tolvane::auth {

namespace {
// OWASP's argon2id floor (t=2, m=19 MiB): about 20 ms a hash here, which
// keeps sign-in fast while making each guess of a stolen hash costly.
constexpr unsigned long long kOpsLimit = 2;
constexpr std::size_t kMemLimit = std::size_t{19} * 1024 * 1024;
}  // namespace

bool init_crypto() {
  return sodium_init() >= 0;
}

std::expected<std::string, std::string> hash_password(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), kOpsLimit, kMemLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return std::unexpected(std::string("argon2id hashing ran out of memory"));
  return std::string(out);
}

bool verify_password(std::string_view hash, std::string_view password) {
  std::string stored(hash);  // libsodium wants a NUL-terminated text
  return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

}  // namespace tolvane::auth

namespace tolvane::auth {

bool verify_password_or_decoy(const std::optional<std::string>& hash, std::string_view password) {
  // An unknown mobile is checked against a hash of a random password made
  // once with the same cost, so the answer takes as long as a wrong password
  // and does not tell which mobiles are registered.
  static const std::string decoy = [] {
    std::array<unsigned char, 16> secret{};
    randombytes_buf(secret.data(), secret.size());
    return hash_password(std::string_view(reinterpret_cast<const char*>(secret.data()), secret.size()))
        .value_or(std::string());
  }();
  if (!hash) {
    (void)verify_password(decoy, password);
    return false;
  }
  return verify_password(*hash, password);
}

}  // namespace tolvane::auth
