/*
 * Tests how start-up chooses between the built-in UI and a hot-update bundle on disk.
 * read_active_bundle reads current.json under the hot root and checks the folder it names.
 * select_bundle also ignores that bundle unless its version is newer than the built-in one, and
 * logs its choice to stdout. FrontendState tracks which of the two is active. No case may change
 * any file under the hot root.
 */
#include <gtest/gtest.h>

#include "frontend/bundle_selection.h"
#include "temp_dir.h"

namespace tolvane {
namespace {

using tolvane::testing::TempDir;

constexpr std::string_view builtin = "202612080348";

struct Selection {
  std::optional<ActiveBundle> active;
  std::string log;
};

// Captures stdout around select_bundle, because the choice is logged and the tests compare the log
// exactly.
Selection select(const std::filesystem::path& hot_root) {
  ::testing::internal::CaptureStdout();
  auto active = select_bundle(hot_root, builtin);
  return {std::move(active), ::testing::internal::GetCapturedStdout()};
}

const std::string builtin_line = "[frontend] 使用内置资源 version=202612080348\n";

TEST(SelectBundle, MissingHotRootServesBuiltin) {
  TempDir tmp;
  const auto result = select(tmp.path() / "never-created");
  // A hot root that does not exist is not an error; the built-in bundle is simply used.
  EXPECT_FALSE(result.active);
  EXPECT_EQ(result.log, builtin_line);
}

struct BrokenCase {
  const char* name;
  const char* current_json;   // nullptr: no current.json
  const char* bundle_folder;  // gets an index.html when not nullptr
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.name;
}

class BrokenHotRoot : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenHotRoot, IsNoActiveBundle) {
  TempDir tmp;
  const auto root = tmp.path() / "frontend";
  std::filesystem::create_directories(root);
  if (GetParam().current_json) tmp.write("frontend/current.json", GetParam().current_json);
  if (GetParam().bundle_folder)
    tmp.write(std::string("frontend/") + GetParam().bundle_folder + "/index.html", "x");
  // A plausible bundle folder is always present, so each case is rejected because of current.json
  // or the folder it names.
  tmp.write("frontend/202612090000/version.json", R"({"version":"202612090000"})");

  EXPECT_EQ(read_active_bundle(root), std::nullopt);
  const auto result = select(root);
  EXPECT_FALSE(result.active);
  EXPECT_EQ(result.log, builtin_line);
  // Nothing on disk is touched.
  EXPECT_TRUE(std::filesystem::exists(root / "202612090000" / "version.json"));
}

// Rejected cases: no current.json or malformed JSON; a non-text or missing version; a version that
// is not UTF-8; a folder without index.html; and a version that leads outside the hot root or to
// the root itself, as ../outside and the empty string do.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenHotRoot,
    ::testing::Values(BrokenCase{"no_current_json", nullptr, "202612090000"},
                      BrokenCase{"broken_json", R"({"version":"202612090000")", "202612090000"},
                      BrokenCase{"not_an_object", R"(["202612090000"])", "202612090000"},
                      BrokenCase{"version_not_text", R"({"version":202612090000})", "202612090000"},
                      BrokenCase{"version_missing", R"({"previous":"202612090000"})", "202612090000"},
                      BrokenCase{"not_utf8", "{\"version\":\"2026\xff\"}", "2026\xff"},
                      BrokenCase{"missing_index_html", R"({"version":"202612090000"})", nullptr},
                      BrokenCase{"version_leaves_hot_root", R"({"version":"../outside"})", "../outside"},
                      BrokenCase{"version_is_hot_root", R"({"version":""})", "."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectBundle, NewerHotBundleIsUsed) {
  TempDir tmp;
  const auto root = tmp.path() / "frontend";
  // Extra fields and a null previous field are ignored; only version picks the folder.
  tmp.write("frontend/current.json", R"({"version":"202612090000","previous":null,"extra":1})");
  tmp.write("frontend/202612090000/index.html", "hot");

  // The bundle directory is the hot root joined with the version.
  const ActiveBundle expected{"202612090000", root / "202612090000"};
  EXPECT_EQ(read_active_bundle(root), expected);
  const auto result = select(root);
  EXPECT_EQ(result.active, expected);
  EXPECT_EQ(result.log,
            "[frontend] 使用热更资源 version=202612090000 dir=" + (root / "202612090000").string() + "\n");
}

TEST(SelectBundle, HotBundleNotNewerIsIgnoredButKept) {
  // An equal version, a lower one and 1.0.0 are all treated as not newer than the built-in
  // 202612080348, so each falls back to the built-in bundle.
  for (const char* version : {"202612080348", "202612070000", "1.0.0"}) {
    TempDir tmp;
    const auto root = tmp.path() / "frontend";
    tmp.write("frontend/current.json", std::string(R"({"version":")") + version + "\"}");
    tmp.write(std::string("frontend/") + version + "/index.html", "hot");

    // Reading does not judge the age; only the start-up choice does.
    EXPECT_EQ(read_active_bundle(root)->version, version);
    const auto result = select(root);
    EXPECT_FALSE(result.active) << version;
    // The ignored-bundle line comes first, followed by the usual built-in line.
    EXPECT_EQ(result.log, "[frontend] 忽略过期热更资源 version=" + std::string(version) +
                              "（内置 202612080348 更新）\n" + builtin_line);
    EXPECT_TRUE(std::filesystem::exists(root / version / "index.html"));
    EXPECT_TRUE(std::filesystem::exists(root / "current.json"));
  }
}

TEST(FrontendState, CurrentVersionFollowsTheActiveBundle) {
  // An empty store is enough here, because this test asks FrontendState only for versions and
  // paths.
  const BuiltinStore empty{std::span<const StoredEntry>{}};
  FrontendState state("202612080348", "/hot", empty, std::nullopt);
  EXPECT_EQ(state.current_version(), "202612080348");
  EXPECT_FALSE(state.active());

  const ActiveBundle hot{"202612090000", "/hot/202612090000"};
  // current_version reports the hot version while a bundle is active and the built-in version
  // otherwise. builtin_version and hot_root keep their constructed values.
  state.set_active(hot);
  EXPECT_EQ(state.active(), hot);
  EXPECT_EQ(state.current_version(), "202612090000");

  state.set_active(std::nullopt);
  EXPECT_FALSE(state.active());
  EXPECT_EQ(state.current_version(), "202612080348");
  EXPECT_EQ(state.builtin_version(), "202612080348");
  EXPECT_EQ(state.hot_root(), "/hot");
}

}  // namespace
}  // namespace tolvane
