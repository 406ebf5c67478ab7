#include "app/auto_update.h"

#include <cstdlib>
#include <string_view>

namespace tolvane {

bool auto_update_enabled() {
  const char* value = std::getenv("TOLVANE_DESKTOP_AUTO_UPDATE");
  return value == nullptr || std::string_view(value) != "0";
}

void launch_auto_update(AppContext& app) {
  // The hot-update engine posts its start-up task here.
  (void)app;
}

}  // namespace tolvane
