/*
 * Each backend call first records itself in calls. It then fails with fail_with when that is set,
 * before touching the single in-memory entry.
 */
#include "credential/fake_credential_store.h"

namespace tolvane {

std::expected<std::optional<std::string>, std::string> FakeCredentialStore::read_secret(
    std::string_view mobile) {
  calls.push_back("read " + std::string(mobile));
  if (fail_with) return std::unexpected(*fail_with);
  // An entry stored for another number reads as nothing remembered.
  if (!entry || entry->mobile != mobile) return std::nullopt;
  return entry->password;
}

std::expected<void, std::string> FakeCredentialStore::store_secret(std::string_view mobile,
                                                                   std::string_view password) {
  calls.push_back("store " + std::string(mobile));
  if (fail_with) return std::unexpected(*fail_with);
  // Replaces any existing entry, whatever its number.
  entry = Entry{std::string(mobile), std::string(password)};
  return {};
}

std::expected<void, std::string> FakeCredentialStore::clear_secret() {
  calls.emplace_back("clear");
  if (fail_with) return std::unexpected(*fail_with);
  entry.reset();
  return {};
}

}  // namespace tolvane
