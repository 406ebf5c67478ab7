/*
 * Checks start_app in a temporary folder tree. With no hot bundle, it serves the builtin bundle
 * and creates nothing. With a bundle named in current.json, it makes that bundle active and
 * registers desktop_info.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <optional>

#include "core/command_registry.h"
#include "temp_dir.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// The builtin version, "202601010000", is taken from version.json, and the tests expect it as
// builtin_version.
constexpr std::array<StoredEntry, 2> builtin_files{{
    {"index.html", {"<div id=\"app\"></div>", "text/html"}},
    {"version.json", {R"({"version":"202601010000","built_at":"2026-01-01T00:00:00Z"})", "application/json"}},
}};

// Gives each test its own data and temporary folders. hot_root must match the path that start_app
// derives from the data folder.
class TempDirs final : public PlatformDirs {
 public:
  TempDirs() {
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "tmp");
  }

  std::optional<fs::path> user_data_dir() const override { return root_ / "data"; }
  fs::path temp_dir() const override { return root_ / "tmp"; }
  fs::path hot_root() const { return root_ / "data" / "app.tolvane.desktop" / "frontend"; }

  // Writes a minimal bundle folder plus a current.json naming it, so start-up finds an installed
  // hot bundle.
  void install_hot(const std::string& version) const {
    fs::create_directories(hot_root() / version);
    std::ofstream(hot_root() / version / "index.html") << "<div id=\"app\"></div>";
    std::ofstream(hot_root() / "current.json") << R"({"installed_at":1,"version":")" << version << "\"}";
  }

 private:
  testing::TempDir temp_;
  // root_ is declared after temp_, so it is initialised from a temporary folder that already
  // exists.
  fs::path root_ = temp_.path();
};

// Expects the answer to have arrived by the time dispatch returns, and expects it to be a success;
// otherwise it returns an empty string.
std::string call(const AppContext& app, std::string_view name) {
  std::optional<CommandResult> answer;
  app.commands.dispatch(name, "{}", [&answer](CommandResult result) { answer = std::move(result); });
  EXPECT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->has_value()) << answer->error();
  return answer->value_or("");
}

TEST(StartApp, FreshMachineServesTheBuiltinBundle) {
  TempDirs dirs;
  InlineRunner main;
  const BuiltinStore builtin{builtin_files};
  ::testing::internal::CaptureStdout();
  const auto app = start_app(dirs, builtin, main);
  // The log line on stdout is part of the expected behaviour, down to its trailing newline.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[frontend] 使用内置资源 version=202601010000\n");
  EXPECT_FALSE(fs::exists(dirs.hot_root())) << "start-up must create nothing in the hot root";
  EXPECT_EQ(app->frontend->hot_root(), dirs.hot_root());
  EXPECT_EQ(app->frontend->builtin_version(), "202601010000");
  EXPECT_FALSE(app->frontend->active().has_value());
}

TEST(StartApp, NewerHotBundleBecomesActiveAndDesktopInfoIsRegistered) {
  TempDirs dirs;
  // "202612080348" is newer than the builtin "202601010000", so the hot bundle is the one chosen.
  dirs.install_hot("202612080348");
  InlineRunner main;
  const BuiltinStore builtin{builtin_files};
  ::testing::internal::CaptureStdout();
  const auto app = start_app(dirs, builtin, main);
  const auto dir = dirs.hot_root() / "202612080348";
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[frontend] 使用热更资源 version=202612080348 dir=" + dir.string() + "\n");
  ASSERT_TRUE(app->frontend->active().has_value());
  EXPECT_EQ(app->frontend->active()->dir, dir);

  const auto info = Json::parse(call(*app, "desktop_info"));
  EXPECT_EQ(info["active_version"], "202612080348");
  EXPECT_EQ(info["current_version"], "202612080348");
  EXPECT_EQ(info["builtin_version"], "202601010000");
  EXPECT_EQ(info["hot_root"], dirs.hot_root().string());
}

}  // namespace
}  // namespace tolvane
