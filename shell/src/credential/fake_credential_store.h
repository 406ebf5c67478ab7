#pragma once
#include <optional>
#include <string>
#include <vector>

#include "credential/credential_store.h"

namespace tolvane {

// Keeps the one entry in memory and records what the backend was asked, so
// tests see both the outcome and the calls that led to it. `fail_with` makes
// every backend call fail with that system text.
class FakeCredentialStore final : public CredentialStore {
 public:
  struct Entry {
    std::string mobile;
    std::string password;
    bool operator==(const Entry&) const = default;
  };

  std::optional<Entry> entry;
  std::optional<std::string> fail_with;
  // "read <mobile>", "store <mobile>" (the password is left out, as in the
  // real backends' logs) or "clear".
  std::vector<std::string> calls;

 protected:
  std::expected<std::optional<std::string>, std::string> read_secret(std::string_view mobile) override;
  std::expected<void, std::string> store_secret(std::string_view mobile, std::string_view password) override;
  std::expected<void, std::string> clear_secret() override;
};

}  // namespace tolvane
