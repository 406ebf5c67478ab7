#pragma once
#include "app/app_context.h"

namespace tolvane {

// Fills the command table once at start-up. A name registered twice throws
// std::logic_error, which ends start-up.
void register_all_commands(AppContext& app);

}  // namespace tolvane
