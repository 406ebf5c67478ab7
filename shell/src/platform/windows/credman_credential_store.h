#pragma once
#include "credential/credential_store.h"

namespace tolvane {

// The remembered password as one generic credential of the Credential
// Manager, persisted for the current user on this machine. Its target name
// is derived from the product identifier, so storing for a new number simply
// overwrites the one entry; the user name holds the number and the blob the
// password's UTF-8 bytes.
class CredmanCredentialStore final : public CredentialStore {
 protected:
  std::expected<std::optional<std::string>, std::string> read_secret(std::string_view mobile) override;
  std::expected<void, std::string> store_secret(std::string_view mobile, std::string_view password) override;
  std::expected<void, std::string> clear_secret() override;
};

// The credential's target name, "<identifier>/remembered-password".
const wchar_t* credman_target_name();

}  // namespace tolvane
