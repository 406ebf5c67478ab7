#pragma once
#include <mutex>

#include "credential/credential_store.h"

namespace tolvane {

// The remembered password as one Secret Service item (libsecret) in the
// default collection, found by the attributes `application` (the product
// identifier) and `account` (the phone number).
class SecretCredentialStore final : public CredentialStore {
 protected:
  std::expected<std::optional<std::string>, std::string> read_secret(std::string_view mobile) override;
  std::expected<void, std::string> store_secret(std::string_view mobile, std::string_view password) override;
  std::expected<void, std::string> clear_secret() override;

 private:
  // Storing is "clear, then store": two overlapping calls on the worker pool
  // must not leave two numbers' passwords behind.
  std::mutex mutex_;
};

}  // namespace tolvane
