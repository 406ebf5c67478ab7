/*
 * Checks the JSON that desktop_info builds from FrontendState and the service address: its
 * members, their order, and which version counts as current.
 */
#include "app/desktop_info.h"

#include <gtest/gtest.h>

#include <array>

#include "app/service_address.h"
#include "env_guard.h"

namespace tolvane {
namespace {

using testing_env::EnvGuard;

const BuiltinStore& empty_store() {
  static const BuiltinStore store{std::span<const StoredEntry>{}};
  return store;
}

TEST(DesktopInfo, BuiltinOnlyAnswersAllMembersInOrder) {
  // Unsets the override so that update_base is the build default in this test.
  EnvGuard base("TOLVANE_DESKTOP_UPDATE_BASE", std::nullopt);
  FrontendState state("202612080348", "/home/ann/.local/share/app.tolvane.desktop/frontend", empty_store(),
                      std::nullopt);
  const OrderedJson info = desktop_info(state, "http://192.168.1.20:8787");
  const OrderedJson expected = OrderedJson::parse(R"({
    "app_version": "1.0.6",
    "builtin_version": "202612080348",
    "active_version": null,
    "current_version": "202612080348",
    "update_base": "https://update.tolvane.app/desktop",
    "hot_root": "/home/ann/.local/share/app.tolvane.desktop/frontend",
    "platform": "linux-x86_64",
    "service_address": "http://192.168.1.20:8787"
  })");
  EXPECT_EQ(info.dump(), expected.dump());  // dump compares member order too
}

// current_version follows the active hot bundle when one is set. The override is read on every
// call, so the default returns once the guard's scope ends.
TEST(DesktopInfo, ActiveBundleIsCurrentAndUpdateBaseIsReadAtEachCall) {
  FrontendState state("202601010000", "/h", empty_store(), ActiveBundle{"202612080348", "/h/202612080348"});
  {
    EnvGuard base("TOLVANE_DESKTOP_UPDATE_BASE", "http://127.0.0.1:8787/desktop//");
    const OrderedJson info = desktop_info(state, kDefaultServiceAddress);
    EXPECT_EQ(info["active_version"], "202612080348");
    EXPECT_EQ(info["current_version"], "202612080348");
    EXPECT_EQ(info["builtin_version"], "202601010000");
    // Trailing slashes of the override are dropped: "/desktop//" becomes "/desktop".
    EXPECT_EQ(info["update_base"], "http://127.0.0.1:8787/desktop");
  }
  // Clearing the active bundle makes active_version null, and current_version falls back to the
  // builtin "202601010000".
  state.set_active(std::nullopt);
  const OrderedJson info = desktop_info(state, kDefaultServiceAddress);
  EXPECT_TRUE(info["active_version"].is_null());
  EXPECT_EQ(info["current_version"], "202601010000");
  EXPECT_EQ(info["update_base"], "https://update.tolvane.app/desktop");
}

}  // namespace
}  // namespace tolvane
