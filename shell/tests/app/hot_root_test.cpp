/*
 * Checks where hot-updated UI bundles live and how the Linux XDG folders come from the
 * environment. It also checks which TOLVANE_DESKTOP_AUTO_UPDATE values switch automatic updating
 * off.
 */
#include <gtest/gtest.h>

#include "app/auto_update.h"
#include "app/hot_root.h"
#include "env_guard.h"
#include "platform/linux/xdg_dirs.h"

namespace tolvane {
namespace {

using testing_env::EnvGuard;

// Leaving `data` empty makes user_data_dir report that no folder is known.
struct FixedDirs final : PlatformDirs {
  std::optional<std::filesystem::path> data;
  std::optional<std::filesystem::path> user_data_dir() const override { return data; }
  std::filesystem::path temp_dir() const override { return "/var/tmp/x"; }
};

TEST(HotRoot, LiesInTheApplicationsDataFolder) {
  FixedDirs dirs;
  dirs.data = "/home/ann/.local/share";
  EXPECT_EQ(determine_hot_root(dirs), "/home/ann/.local/share/app.tolvane.desktop/frontend");
}

// Without a data folder, the root is the temporary folder plus "frontend", with no application
// folder in between.
TEST(HotRoot, FallsBackToTheTemporaryFolder) {
  FixedDirs dirs;
  EXPECT_EQ(determine_hot_root(dirs), "/var/tmp/x/frontend");
}

struct XdgCase {
  const char* label;
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
  std::optional<std::string> expected;
};

class XdgDirsTest : public ::testing::TestWithParam<XdgCase> {};

TEST_P(XdgDirsTest, UserDataDir) {
  const XdgCase& c = GetParam();
  EnvGuard data("XDG_DATA_HOME", c.xdg_data_home);
  EnvGuard home("HOME", c.home);
  // A fresh XdgDirs is queried after both guards are in place, so it sees this case's values.
  const auto dir = linux_host::XdgDirs().user_data_dir();
  if (c.expected) {
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(*dir, *c.expected);
  } else {
    EXPECT_FALSE(dir.has_value()) << *dir;
  }
}

// XDG_DATA_HOME counts only when it is absolute and non-empty; otherwise HOME plus ".local/share"
// is used. HOME must itself be absolute, or no folder is known.
INSTANTIATE_TEST_SUITE_P(
    Table, XdgDirsTest,
    ::testing::Values(XdgCase{"data_home_wins", "/data", "/home/ann", "/data"},
                      XdgCase{"home_share", std::nullopt, "/home/ann", "/home/ann/.local/share"},
                      XdgCase{"relative_data_home_ignored", "rel/data", "/home/ann",
                              "/home/ann/.local/share"},
                      XdgCase{"empty_data_home_ignored", "", "/home/ann", "/home/ann/.local/share"},
                      XdgCase{"nothing_known", std::nullopt, std::nullopt, std::nullopt},
                      XdgCase{"relative_home_is_unknown", std::nullopt, "home", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(XdgDirs, TemporaryFolderFollowsTmpdir) {
  EnvGuard tmp("TMPDIR", "/var/tmp");
  EXPECT_EQ(linux_host::XdgDirs().temp_dir(), "/var/tmp");
}

struct AutoUpdateCase {
  std::optional<std::string> value;
  bool enabled;
};

// Unset, empty, "00", " 0", "false" and "no" all leave automatic updating on.
TEST(AutoUpdate, OnlyExactlyZeroSwitchesItOff) {
  const AutoUpdateCase cases[] = {
      {std::nullopt, true}, {"0", false}, {"false", true}, {"no", true},
      {"", true},           {"00", true}, {" 0", true},
  };
  for (const auto& c : cases) {
    EnvGuard guard("TOLVANE_DESKTOP_AUTO_UPDATE", c.value);
    EXPECT_EQ(auto_update_enabled(), c.enabled) << c.value.value_or("<unset>");
  }
}

}  // namespace
}  // namespace tolvane
