#pragma once
// Password hashes are argon2id in libsodium's self-describing text form, so
// the cost can rise later without invalidating stored hashes.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::auth {

// Must run once before any other call (libsodium's start-up).
bool init_crypto();

std::expected<std::string, std::string> hash_password(std::string_view password);
bool verify_password(std::string_view hash, std::string_view password);
// As verify_password, taking as long when there is no stored hash.
bool verify_password_or_decoy(const std::optional<std::string>& hash, std::string_view password);

}  // namespace tolvane::auth
