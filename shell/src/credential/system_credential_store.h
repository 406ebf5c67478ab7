#pragma once
#include <memory>

#include "credential/credential_store.h"

namespace tolvane {

// The platform's credential storage: the Secret Service on Linux, the
// Credential Manager on Windows. Defined by the backend linked in.
std::unique_ptr<CredentialStore> make_system_credential_store();

}  // namespace tolvane
