#pragma once
#include <memory>
#include <string_view>

#include "core/command_registry.h"
#include "credential/credential_store.h"

namespace tolvane {

// `remembered_password` with `action` "get", "set" or "clear", `mobile`, and
// `password` for "set". "get" answers {"password": text or null}, "set" and
// "clear" answer null.
CommandResult remembered_password(CredentialStore& store, std::string_view args_json);

// Registers `remembered_password` on the worker pool: the system store may
// block on D-Bus or its service, and the window must not wait for it.
// `store` must outlive the registry.
void register_credential_commands(CommandRegistry& registry, CredentialStore& store);
// The same, the command owning its store: start-up hands over the system's
// store with register_credential_commands(registry, make_system_credential_store()).
void register_credential_commands(CommandRegistry& registry, std::shared_ptr<CredentialStore> store);

}  // namespace tolvane
