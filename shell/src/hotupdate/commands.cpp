/*
 * Connects the hot-update engine to the command registry and the worker pool. The three commands
 * ignore their argument and turn engine results into replies: the check replies null when it
 * yields no manifest and the manifest's JSON otherwise, apply replies with the version text it
 * returns, and rollback replies null. Engine errors pass through as the command's error.
 */
#include "hotupdate/commands.h"

#include <memory>

namespace tolvane {

void register_hotupdate_commands(CommandRegistry& registry, const HotUpdateContext& context) {
  // One copy shared by the three handlers; it holds only references and the
  // key text.
  auto shared = std::make_shared<HotUpdateContext>(context);
  registry.register_command("check_frontend_update", CommandMode::Async,
                            [shared](std::string_view) -> CommandResult {
                              auto manifest = check_frontend_update(shared->state);
                              if (!manifest) return std::unexpected(manifest.error());
                              if (!*manifest) return to_reply(Json(nullptr));
                              return to_reply(manifest_to_json(**manifest));
                            });
  registry.register_command("apply_frontend_update", CommandMode::Long,
                            [shared](std::string_view) -> CommandResult {
                              auto version = download_and_activate(*shared);
                              if (!version) return std::unexpected(version.error());
                              return to_reply(Json(*version));
                            });
  registry.register_command("rollback_frontend", CommandMode::Sync,
                            [shared](std::string_view) -> CommandResult {
                              auto done = rollback_frontend(shared->state);
                              if (!done) return std::unexpected(done.error());
                              return to_reply(Json(nullptr));
                            });
}

void start_auto_update(TaskRunner& workers, const HotUpdateContext& context) {
  // The lambda owns its own copy and is mutable, so that copy outlives the caller's context and
  // can be passed on as non-const.
  workers.post([copy = HotUpdateContext(context)]() mutable { run_auto_update(copy); });
}

}  // namespace tolvane
