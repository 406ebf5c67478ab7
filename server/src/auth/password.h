#pragma once
// Password hashes are argon2id in libsodium's self-describing text form, so
// the cost can rise later without invalidating stored hashes.
#include <expected>
#include <string>
#include <string_view>

namespace tolvane::auth {

// Must run once before any other call (libsodium's start-up).
bool init_crypto();

std::expected<std::string, std::string> hash_password(std::string_view password);
bool verify_password(std::string_view hash, std::string_view password);

}  // namespace tolvane::auth
