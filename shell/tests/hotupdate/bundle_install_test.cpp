/*
 * Tests installing a hot-update bundle from an in-memory zip into a hot root folder.
 * install_bundle unpacks into <version>.tmp, requires index.html at the top, adds version.json
 * when the archive lacks it, leaves a <version> folder with no .tmp, writes current.json and
 * prunes older folders. read_active_bundle reads that marker back. Further tests cover entry-name
 * sanitising in safe_entry_path, archive failures that keep the marker, refused version names,
 * pruning rules, and rollback_frontend removing the marker and resetting FrontendState.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <regex>

#include "frontend/bundle_selection.h"
#include "frontend/frontend_state.h"
#include "hotupdate/bundle_install.h"
#include "hotupdate/engine.h"
#include "update_test_support.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::bundle_zip;
using testing::make_zip;
using testing::read_file;
using testing::TempDir;

// The marker is pretty-printed JSON with installed_at before version. installed_at is a positive
// integer without leading zeros.
TEST(InstallBundle, UnpacksRecordsAndActivates) {
  TempDir root;
  ASSERT_TRUE(install_bundle(root.path(), "202612160001", bundle_zip("202612160001")));
  const fs::path dir = root.path() / "202612160001";
  EXPECT_EQ(read_file(dir / "index.html"), "<!doctype html><title>202612160001</title>");
  EXPECT_EQ(read_file(dir / "assets/index.abcd1234.js"), "console.log('202612160001');");
  EXPECT_FALSE(fs::exists(root.path() / "202612160001.tmp"));
  const std::string marker = read_file(root.path() / "current.json");
  EXPECT_TRUE(std::regex_match(
      marker, std::regex("\\{\n  \"installed_at\": [1-9][0-9]*,\n  \"version\": \"202612160001\"\n\\}")))
      << marker;
  // read_active_bundle turns the marker back into the version and its folder under the root.
  EXPECT_EQ(read_active_bundle(root.path()), (ActiveBundle{"202612160001", dir}));
}

// A missing version.json is written pretty-printed; one in the archive is kept byte for byte.
TEST(InstallBundle, WritesVersionJsonOnlyWhenTheArchiveHasNone) {
  TempDir root;
  ASSERT_TRUE(install_bundle(root.path(), "7", bundle_zip("7", false)));
  EXPECT_EQ(read_file(root.path() / "7/version.json"), "{\n  \"version\": \"7\"\n}");
  ASSERT_TRUE(install_bundle(root.path(), "8", bundle_zip("8", true)));
  EXPECT_EQ(read_file(root.path() / "8/version.json"), "{\"version\":\"8\"}");
}

// Entries that leave the folder, or have absolute or drive-letter names, are skipped without
// failing the install. The rest are normalised, so a/../ok.txt becomes ok.txt and b\d.txt becomes
// b/d.txt. A name ending in / becomes an empty folder.
TEST(InstallBundle, SkipsEntriesThatLeaveTheFolder) {
  TempDir root;
  const fs::path hot = root.path() / "hot";
  const std::string archive = make_zip({
      {"index.html", "page"},
      {"../evil.txt", "x"},
      {"C:\\x", "x"},
      {"C:/y.txt", "x"},
      {"/abs.txt", "x"},
      {"\\abs2.txt", "x"},
      {"a/../../evil2.txt", "x"},
      {"a/../ok.txt", "ok"},
      {"./b/./c.txt", "c"},
      {"b\\d.txt", "d"},
      {"empty/", ""},
  });
  ASSERT_TRUE(install_bundle(hot, "1", archive));
  const fs::path dir = hot / "1";
  EXPECT_EQ(read_file(dir / "ok.txt"), "ok");
  EXPECT_EQ(read_file(dir / "b/c.txt"), "c");
  EXPECT_EQ(read_file(dir / "b/d.txt"), "d");
  EXPECT_TRUE(fs::is_directory(dir / "empty"));
  EXPECT_FALSE(fs::exists(root.path() / "evil.txt"));
  EXPECT_FALSE(fs::exists(root.path() / "evil2.txt"));
  EXPECT_FALSE(fs::exists(hot / "evil.txt"));
  // The full listing proves that no skipped entry landed inside the bundle. version.json is the
  // one the installer adds.
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.push_back(fs::relative(entry.path(), dir).string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b", "b/c.txt", "b/d.txt", "empty", "index.html", "ok.txt",
                                             "version.json"}));
}

// index.html under dist/ does not count. Refusal leaves neither the .tmp folder, nor the bundle
// folder, nor a marker.
TEST(InstallBundle, RefusesAnArchiveWithoutIndexAtTheTop) {
  TempDir root;
  const auto result = install_bundle(root.path(), "2", make_zip({{"dist/index.html", "page"}}));
  EXPECT_EQ(result.error(), "资源包内缺少 index.html，已放弃本次更新");
  EXPECT_FALSE(fs::exists(root.path() / "2.tmp"));
  EXPECT_FALSE(fs::exists(root.path() / "2"));
  EXPECT_FALSE(fs::exists(root.path() / "current.json"));
}

TEST(InstallBundle, FailuresOfTheArchiveKeepTheMarker) {
  TempDir root;
  ASSERT_TRUE(install_bundle(root.path(), "1", bundle_zip("1")));
  const std::string marker = read_file(root.path() / "current.json");

  // Bytes that are no zip fail on opening, with a reason after the fixed prefix.
  auto result = install_bundle(root.path(), "2", "not a zip at all");
  EXPECT_TRUE(result.error().starts_with("资源包不是有效的 zip：")) << result.error();

  // A stored entry whose bytes no longer match its CRC-32.
  std::string damaged = make_zip({{"index.html", "page"}, {"assets/a.js", "0123456789abcdef", false}});
  // The third make_zip argument, false, stores the entry uncompressed, so its bytes appear as they
  // are and one can be altered.
  const auto at = damaged.find("0123456789abcdef");
  ASSERT_NE(at, std::string::npos);
  damaged[at] = 'X';
  result = install_bundle(root.path(), "2", damaged);
  EXPECT_TRUE(result.error().starts_with("解压文件失败：")) << result.error();
  EXPECT_TRUE(fs::exists(root.path() / "2.tmp"));  // left for the next run to clear

  // Both failures leave current.json byte-identical and version 1 active.
  EXPECT_EQ(read_file(root.path() / "current.json"), marker);
  EXPECT_EQ(read_active_bundle(root.path())->version, "1");

  // The next installation of the same version clears the leftover.
  ASSERT_TRUE(install_bundle(root.path(), "2", bundle_zip("2")));
  EXPECT_FALSE(fs::exists(root.path() / "2.tmp"));
  EXPECT_EQ(read_active_bundle(root.path())->version, "2");
}

// libzip can write bzip2 entries, but install_bundle refuses them. The test is skipped when the
// local libzip cannot write bzip2.
TEST(InstallBundle, RefusesCompressionOtherThanStoredAndDeflate) {
  if (zip_compression_method_supported(ZIP_CM_BZIP2, 1) == 0) GTEST_SKIP() << "libzip without bzip2";
  std::string archive = make_zip({{"index.html", "page"}});
  // Rebuild with the one entry compressed by bzip2.
  zip_error_t error;
  zip_error_init(&error);
  // An empty in-memory source becomes the archive. zip_source_keep keeps the source alive past
  // zip_close, so its bytes can be read back into archive.
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* za = zip_open_from_source(source, ZIP_TRUNCATE, &error);
  zip_source_keep(source);
  const std::string page = "page";
  const auto index = zip_file_add(za, "index.html", zip_source_buffer(za, page.data(), page.size(), 0), 0);
  // Compression is chosen per entry; zip_close does the actual writing.
  zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_BZIP2, 0);
  ASSERT_EQ(zip_close(za), 0);
  zip_stat_t st;
  zip_source_open(source);
  zip_source_stat(source, &st);
  archive.assign(st.size, '\0');
  zip_source_read(source, archive.data(), st.size);
  zip_source_close(source);
  zip_source_free(source);

  TempDir root;
  const auto result = install_bundle(root.path(), "3", archive);
  // The failure comes from reading the entry, not from opening the archive.
  EXPECT_TRUE(result.error().starts_with("读取资源包条目失败：")) << result.error();
}

// Versions that climb out, nest a folder, clash with the .tmp scheme or are empty are refused.
// Nothing is created outside the hot folder.
TEST(InstallBundle, RefusesVersionsThatAreNoFolderName) {
  TempDir root;
  for (const char* version : {"../up", "a/b", "..", "x.tmp", ""}) {
    EXPECT_FALSE(install_bundle(root.path() / "hot", version, bundle_zip("1"))) << version;
  }
  EXPECT_FALSE(fs::exists(root.path() / "up"));
}

// Installing 202604010000 keeps itself and the greatest other version folder, 202605010000, and
// deletes the three older ones. The .tmp folder, the plain file and the symlink are left alone,
// even though the symlink points at a deleted folder.
TEST(PruneOldVersions, KeepsTheGreatestOtherFolderAndEveryTmp) {
  TempDir root;
  for (const char* name :
       {"202601010000", "202603010000", "202602010000", "202699999999.tmp", "202605010000"}) {
    fs::create_directories(root.path() / name);
  }
  testing::write_file(root.path() / "stray-file", "x");
  fs::create_directory_symlink(root.path() / "202601010000", root.path() / "zz-link");
  ASSERT_TRUE(install_bundle(root.path(), "202604010000", bundle_zip("202604010000")));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(root.path()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"202604010000", "202605010000", "202699999999.tmp",
                                            "current.json", "stray-file", "zz-link"}));
}

// The only folder besides the current one is 1, and it is kept.
TEST(PruneOldVersions, StopsBelowTwoCandidates) {
  TempDir root;
  fs::create_directories(root.path() / "1");
  fs::create_directories(root.path() / "2");
  prune_old_versions(root.path(), "2");
  EXPECT_TRUE(fs::exists(root.path() / "1"));
}

// Rollback deletes only current.json and keeps the bundle folder. The state drops its active
// bundle and reports built-in version 1 again. A second call with no marker still succeeds.
TEST(RollbackFrontend, RemovesTheMarkerOrSucceedsWithout) {
  TempDir root;
  const BuiltinStore store({});
  ASSERT_TRUE(install_bundle(root.path(), "5", bundle_zip("5")));
  // current_version reports the active bundle's 5 over the built-in 1.
  FrontendState state("1", root.path(), store, read_active_bundle(root.path()));
  ASSERT_EQ(state.current_version(), "5");

  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(rollback_frontend(state));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[frontend] 已回退到内置资源\n");
  EXPECT_FALSE(fs::exists(root.path() / "current.json"));
  EXPECT_TRUE(fs::exists(root.path() / "5/index.html"));
  EXPECT_EQ(state.active(), std::nullopt);
  EXPECT_EQ(state.current_version(), "1");
  EXPECT_EQ(read_active_bundle(root.path()), std::nullopt);

  EXPECT_TRUE(rollback_frontend(state));  // nothing left to remove
}

// current.json is a non-empty folder, so deleting it fails. The error carries a fixed prefix, and
// the state keeps version 5.
TEST(RollbackFrontend, ReportsAMarkerThatCannotBeDeleted) {
  TempDir root;
  const BuiltinStore store({});
  // A folder in the marker's place cannot be removed as a file.
  fs::create_directories(root.path() / "current.json" / "inside");
  FrontendState state("1", root.path(), store, ActiveBundle{"5", root.path() / "5"});
  const auto result = rollback_frontend(state);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("删除版本标记失败：")) << result.error();
  EXPECT_EQ(state.current_version(), "5");
}

// Yields a relative path with / separators, or nullopt when the name is empty, absolute, carries a
// drive letter, climbs above the top, or normalises to nothing as ./ does.
TEST(SafeEntryPath, ResolvesOrSkips) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"index.html", "index.html"},
      {"a/b/c.js", "a/b/c.js"},
      {"a\\b.js", "a/b.js"},
      {"./a/./b", "a/b"},
      {"a/../b", "b"},
      {"a//b", "a/b"},
      {"../a", std::nullopt},
      {"a/../../b", std::nullopt},
      {"/a", std::nullopt},
      {"\\a", std::nullopt},
      {"C:\\a", std::nullopt},
      {"d:a", std::nullopt},
      {"./", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, want] : cases) {
    const auto got = safe_entry_path(name);
    // Converts to a string so that a path and nullopt compare in one expression.
    EXPECT_EQ(got ? std::optional<std::string>(got->string()) : std::nullopt, want) << name;
  }
}

}  // namespace
}  // namespace tolvane
