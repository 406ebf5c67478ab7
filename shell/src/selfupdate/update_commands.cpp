/*
 * Registers the UI bundle commands and the executable's update commands, and starts the start-up
 * hot-update task. The bundles are checked against the same build public key that the executable
 * updater uses.
 */
#include "selfupdate/update_commands.h"

#include "core/product.h"
#include "hotupdate/commands.h"

namespace tolvane {

void register_update_commands(CommandRegistry& registry, FrontendState& state, TaskRunner& blocking,
                              SelfUpdateProgressSink progress) {
  register_hotupdate_commands(registry,
                              HotUpdateContext{state, blocking, std::string(product::updater_public_key())});
  register_selfupdate_commands(registry, default_self_update_config(), std::move(progress));
}

// Forwards to the HotUpdateContext overload with the build key.
void start_auto_update(TaskRunner& workers, FrontendState& state, TaskRunner& blocking) {
  start_auto_update(workers, HotUpdateContext{state, blocking, std::string(product::updater_public_key())});
}

}  // namespace tolvane
