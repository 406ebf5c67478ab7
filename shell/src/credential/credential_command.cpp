/*
 * Parses the remembered_password arguments, dispatches on action to the CredentialStore, and turns
 * the outcome into a reply. Registration binds the command to a store and runs it in Async mode.
 */
#include "credential/credential_command.h"

#include <fmt/format.h>

#include <array>

namespace tolvane {

namespace {

constexpr std::string_view command_name = "remembered_password";

// password is optional here so one parse serves all three actions; only "set" checks it
// afterwards.
constexpr std::array base_args{
    ArgRule{"action", ArgType::Text},
    ArgRule{"mobile", ArgType::Text},
    ArgRule{"password", ArgType::OptionalText},
};
constexpr std::array set_args{ArgRule{"password", ArgType::Text}};

// Turns a store call that returns no value into a null reply, or passes its error text on.
CommandResult answer(std::expected<void, std::string> done) {
  if (!done) return std::unexpected(std::move(done.error()));
  return to_reply(Json(nullptr));
}

}  // namespace

CommandResult remembered_password(CredentialStore& store, std::string_view args_json) {
  auto args = read_args(command_name, args_json, base_args);
  if (!args) return std::unexpected(std::move(args.error()));
  const auto action = (*args)["action"].get<std::string>();
  const auto mobile = (*args)["mobile"].get<std::string>();

  if (action == "get") {
    auto password = store.read(mobile);
    if (!password) return std::unexpected(std::move(password.error()));
    const std::optional<std::string>& remembered = *password;
    // When the store returns nullopt, the reply is {"password": null}; otherwise it carries the
    // remembered text.
    return to_reply(Json{{"password", remembered.has_value() ? Json(*remembered) : Json(nullptr)}});
  }
  if (action == "set") {
    // Only "set" needs the password; its absence fails like any missing argument.
    if (!(*args)["password"].is_string()) {
      // Parses again with password required, only to obtain read_args's usual error text for the
      // missing argument.
      auto checked = read_args(command_name, args_json, set_args);
      return std::unexpected(std::move(checked.error()));
    }
    return answer(store.store(mobile, (*args)["password"].get<std::string>()));
  }
  if (action == "clear") return answer(store.clear());
  // Any other action, including an empty one, is rejected and named in the message.
  return std::unexpected(fmt::format("不支持的操作 {}，只能是 get、set 或 clear", action));
}

void register_credential_commands(CommandRegistry& registry, std::shared_ptr<CredentialStore> store) {
  registry.register_command(std::string(command_name), CommandMode::Async,
                            [store = std::move(store)](std::string_view args_json) {
                              return remembered_password(*store, args_json);
                            });
}

void register_credential_commands(CommandRegistry& registry, CredentialStore& store) {
  // An aliasing pointer that owns nothing: the caller keeps the store alive.
  register_credential_commands(registry, std::shared_ptr<CredentialStore>(std::shared_ptr<void>(), &store));
}

}  // namespace tolvane
