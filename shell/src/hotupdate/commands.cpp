#include "hotupdate/commands.h"

namespace tolvane {

void register_hotupdate_commands(CommandRegistry& registry, HotUpdateContext& context) {
  registry.register_command("check_frontend_update", CommandMode::Async,
                            [&context](std::string_view) -> CommandResult {
                              auto manifest = check_frontend_update(context.state);
                              if (!manifest) return std::unexpected(manifest.error());
                              if (!*manifest) return to_reply(Json(nullptr));
                              return to_reply(manifest_to_json(**manifest));
                            });
  registry.register_command("apply_frontend_update", CommandMode::Async,
                            [&context](std::string_view) -> CommandResult {
                              auto version = download_and_activate(context);
                              if (!version) return std::unexpected(version.error());
                              return to_reply(Json(*version));
                            });
  registry.register_command("rollback_frontend", CommandMode::Sync,
                            [&context](std::string_view) -> CommandResult {
                              auto done = rollback_frontend(context.state);
                              if (!done) return std::unexpected(done.error());
                              return to_reply(Json(nullptr));
                            });
}

void start_auto_update(TaskRunner& workers, HotUpdateContext& context) {
  workers.post([&context] { run_auto_update(context); });
}

}  // namespace tolvane
