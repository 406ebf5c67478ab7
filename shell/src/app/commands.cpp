#include "app/commands.h"

#include "app/desktop_info.h"
#include "credential/credential_command.h"
#include "credential/system_credential_store.h"
#include "print/print_commands.h"
#include "selfupdate/update_commands.h"

namespace tolvane {

// One line per command module; each module's function takes from `app` what
// its commands need (the registry, the frontend state, the pools).
void register_all_commands(AppContext& app) {
  register_desktop_info(app);
  register_credential_commands(app.commands, make_system_credential_store());
  register_update_commands(app.commands, *app.frontend, app.blocking,
                           [&app](const OrderedJson& event) { app.emit_to_page("updater-progress", event); });
  register_print_commands(app.commands, make_platform_print_device(), app.printer);
}

}  // namespace tolvane
