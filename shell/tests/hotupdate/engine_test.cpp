/*
 * Tests the hot-update engine end to end. Each fixture starts a local HTTPS server that serves a
 * manifest and a bundle archive, and points the update base variable at it. It also builds a
 * frontend state over a temporary hot root, with a one-thread pool and a fresh signing key. Tests
 * publish through the fixture, then call check_frontend_update, download_and_activate,
 * run_auto_update or the registered commands. They assert on results, logged lines, the requests
 * the server saw and the files under the hot root. A few plain tests check the URL scheme rule and
 * the shell-version comparison on their own.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/command_registry.h"
#include "core/task_runner.h"
#include "frontend/bundle_selection.h"
#include "hotupdate/commands.h"
#include "hotupdate/engine.h"
#include "hotupdate/sha256.h"
#include "update_test_support.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::bundle_zip;
using testing::EnvGuard;
using testing::read_file;
using testing::TempDir;
using testing::TestServer;

// The state starts at builtin and newer sorts above it, so publishing newer is offered and
// publishing builtin is not.
constexpr const char* builtin = "202612010000";
constexpr const char* newer = "202612160800";

// An update service on a local server, a hot root and an engine context.
class Engine : public ::testing::Test {
 protected:
  // Members are built in declaration order, not in the order written here. So root_ and store_
  // must stay declared before state_, server_ before env_, and blocking_ and key_ before context_.
  // HTTPS works because the support code's test CA is trusted by the update client.
  explicit Engine(TestServer::Scheme scheme = TestServer::Scheme::Https)
      : server_(scheme),
        env_("TOLVANE_DESKTOP_UPDATE_BASE", server_.origin() + "/desktop"),
        state_(builtin, root_.path() / "frontend", store_, std::nullopt),
        context_{state_, blocking_, key_.public_setting} {}

  // Publishes `archive` as version `version` with a correct digest and
  // signature unless the caller changes the manifest afterwards.
  Json publish(const std::string& version, const std::string& archive) {
    // Every version is served at the same archive path, so a later publish replaces the earlier
    // archive as well as the manifest.
    server_.set("/desktop/frontend/b.zip", {200, archive});
    Json m = {{"version", version},
              {"url", server_.origin() + "/desktop/frontend/b.zip"},
              {"sha256", sha256_hex(archive)},
              {"signature", key_.sign(archive)}};
    set_manifest(m);
    return m;
  }
  // Replaces the whole manifest answer; tests edit the Json that publish returned and call this to
  // serve their change.
  void set_manifest(const Json& manifest) {
    server_.set("/desktop/frontend/latest.json", {200, manifest.dump()});
  }
  // True while nothing exists at root_/frontend, the hot root given to state_ at construction.
  bool hot_root_untouched() const { return !fs::exists(root_.path() / "frontend"); }

  TempDir root_;
  TestServer server_;
  EnvGuard env_;
  BuiltinStore store_{{}};
  FrontendState state_;
  ThreadPool blocking_{1};
  // context_ verifies against key_.public_setting, so a signature from any other key fails.
  testing::TestKey key_ = testing::make_test_key();
  HotUpdateContext context_;
};

// An unknown member such as "extra" doesn't stop the manifest being read. Absent optional members
// serialise as null, version and url come first, and the check fetches latest.json alone, once,
// with the fixed User-Agent and Accept values.
TEST_F(Engine, CheckOffersANewerBundleWithTheFixedClientHeaders) {
  Json m = publish(newer, bundle_zip(newer));
  m["notes"] = "修复若干问题";
  m["extra"] = 1;
  set_manifest(m);
  const auto found = check_frontend_update(state_);
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(*found);
  const auto json = manifest_to_json(**found).dump();
  EXPECT_TRUE(json.starts_with("{\"version\":\"202612160800\",\"url\":\"https://127.0.0.1:")) << json;
  EXPECT_NE(json.find("\"min_app_version\":null,\"notes\":\"修复若干问题\",\"published_at\":null"),
            std::string::npos);
  const auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/desktop/frontend/latest.json");
  EXPECT_EQ(seen[0].user_agent, "TolvaneStoreAdmin/1.0.6");
  EXPECT_EQ(seen[0].accept, "*/*");
}

TEST_F(Engine, CheckAnswersNoneWhenNothingApplies) {
  struct Case {
    const char* version;
    Json min_app_version;
    bool offered;
  };
  // The shell reports 1.0.6, as the User-Agent above shows. A version at or below builtin is never
  // offered. A minimum of 1.0.7 or v2.0.0 blocks the update, while 1.0.6 with or without a leading
  // v, 1.0.5 and 1.0.6-rc.1 allow it. An unparsable minimum such as "not-semver" does not block.
  const Case cases[] = {
      {builtin, nullptr, false},   {"202611300000", nullptr, false}, {newer, "1.0.7", false},
      {newer, "1.0.6", true},      {newer, "v1.0.6", true},          {newer, "1.0.5", true},
      {newer, "not-semver", true}, {newer, "1.0.6-rc.1", true},      {newer, "v2.0.0", false},
  };
  for (const auto& c : cases) {
    Json m = publish(c.version, bundle_zip(c.version));
    m["min_app_version"] = c.min_app_version;
    set_manifest(m);
    const auto found = check_frontend_update(state_);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->has_value(), c.offered) << c.version << " " << c.min_app_version;
  }
  // A 404 manifest is not an error for the check; it answers that there is no update.
  server_.set("/desktop/frontend/latest.json", {404, "no"});
  EXPECT_EQ(check_frontend_update(state_).value(), std::nullopt);
}

TEST_F(Engine, ManifestFailuresAreReported) {
  struct Case {
    TestServer::Answer answer;
    std::string prefix;
  };
  // The first two cases show the message carrying the status code and reason phrase. The rest are
  // a body that isn't JSON, a missing url, a non-string version, and a version holding a path, all
  // reported as parse failures.
  const Case cases[] = {
      {{503, "busy"}, "更新清单返回异常状态：503 Service Unavailable"},
      {{500, ""}, "更新清单返回异常状态：500 Internal Server Error"},
      {{200, "{not json"}, "解析更新清单失败："},
      {{200, "{\"version\": \"1\"}"}, "解析更新清单失败："},
      {{200, "{\"version\": 5, \"url\": \"https://x\"}"}, "解析更新清单失败："},
      {{200, "{\"version\": \"../x\", \"url\": \"https://x\"}"}, "解析更新清单失败："},
  };
  // download_and_activate fetches the manifest itself, so each failure must reach it with the same
  // message as the check.
  for (const auto& c : cases) {
    server_.set("/desktop/frontend/latest.json", c.answer);
    const auto checked = check_frontend_update(state_);
    ASSERT_FALSE(checked) << c.answer.body;
    EXPECT_TRUE(checked.error().starts_with(c.prefix)) << checked.error();
    const auto applied = download_and_activate(context_);
    ASSERT_FALSE(applied);
    EXPECT_TRUE(applied.error().starts_with(c.prefix)) << applied.error();
  }
  // Where the check answers none, applying is an error instead: no bundle on a 404, and already up
  // to date when the published version equals builtin.
  server_.set("/desktop/frontend/latest.json", {404, ""});
  EXPECT_EQ(download_and_activate(context_).error(), "服务端没有可用的资源包");
  publish(builtin, bundle_zip(builtin));
  EXPECT_EQ(download_and_activate(context_).error(), "当前版本已是最新（202612010000）");
  EXPECT_TRUE(hot_root_untouched());
}

TEST_F(Engine, AppliesWithADigestInAnyCaseOrNone) {
  // The last digit picks the case: 1 keeps the lowercase digest, 2 upper-cases it, 3 removes the
  // member. Each version is above the one before, so every pass installs again.
  for (const char* version : {"202612160801", "202612160802", "202612160803"}) {
    const std::string archive = bundle_zip(version);
    Json m = publish(version, archive);
    if (std::string(version).ends_with('2')) {
      std::string upper = sha256_hex(archive);
      std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
      m["sha256"] = upper;
    } else if (std::string(version).ends_with('3')) {
      m.erase("sha256");
    }
    set_manifest(m);
    ::testing::internal::CaptureStdout();
    const auto applied = download_and_activate(context_);
    // Each install must print exactly one switch line.
    const std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(applied) << applied.error();
    EXPECT_EQ(*applied, version);
    EXPECT_EQ(log, std::string("[frontend] 已切换到热更资源 version=") + version + "\n");
    // The new bundle becomes active at hot_root/<version>, and its index.html is the one
    // bundle_zip wrote.
    EXPECT_EQ(state_.active(), (ActiveBundle{version, state_.hot_root() / version}));
    EXPECT_EQ(state_.current_version(), version);
    EXPECT_EQ(read_file(state_.hot_root() / version / "index.html"),
              std::string("<!doctype html><title>") + version + "</title>");
  }
}

TEST_F(Engine, RefusesBadArchivesBeforeWritingAnything) {
  const std::string archive = bundle_zip(newer);
  // A valid signature, but from a key the context doesn't hold.
  const testing::TestKey other = testing::make_test_key();
  struct Case {
    const char* member;
    Json value;
    const char* error;
  };
  // Digest cases are a well-formed wrong digest and a short one. Signature cases are null, empty,
  // another key, the right key over different bytes, and base64 that isn't a signature.
  const Case cases[] = {
      {"sha256", std::string(64, 'a'), "资源包校验失败（sha256 不匹配），已放弃本次更新"},
      {"sha256", "abc", "资源包校验失败（sha256 不匹配），已放弃本次更新"},
      {"signature", nullptr, "资源包缺少签名，已放弃本次更新"},
      {"signature", "", "资源包缺少签名，已放弃本次更新"},
      {"signature", other.sign(archive), "资源包签名校验失败，已放弃本次更新"},
      {"signature", key_.sign(archive + " "), "资源包签名校验失败，已放弃本次更新"},
      {"signature", "bm90IGEgc2lnbmF0dXJl", "资源包签名校验失败，已放弃本次更新"},
  };
  // publish restores a correct manifest on each pass, so only one member is wrong at a time;
  // nothing may be written before the refusal.
  for (const auto& c : cases) {
    Json m = publish(newer, archive);
    m[c.member] = c.value;
    set_manifest(m);
    EXPECT_EQ(download_and_activate(context_).error(), c.error) << c.member << " " << c.value;
    EXPECT_TRUE(hot_root_untouched());
    EXPECT_EQ(state_.active(), std::nullopt);
  }
}

TEST_F(Engine, ReportsPackageFailures) {
  Json m = publish(newer, bundle_zip(newer));
  // The manifest stays valid while the archive itself answers 404.
  server_.set("/desktop/frontend/b.zip", {404, ""});
  EXPECT_EQ(download_and_activate(context_).error(), "下载资源包返回异常状态：404 Not Found");
  // A connection failure is reported with a prefix followed by the transport's own text.
  m["url"] = "https://127.0.0.1:1/nothing-listens.zip";
  set_manifest(m);
  EXPECT_TRUE(download_and_activate(context_).error().starts_with("下载资源包失败："));
  // The https rule also applies to the archive url, and the message quotes it.
  m["url"] = "ftp://127.0.0.1/b.zip";
  set_manifest(m);
  EXPECT_EQ(download_and_activate(context_).error(), "更新地址必须使用 https：ftp://127.0.0.1/b.zip");
  // A sub-folder archive gets through the checks and fails at installation.
  const std::string nested = testing::make_zip({{"dist/index.html", "x"}});
  // publish digests and signs this archive, so it passes both checks; installation then fails
  // because index.html is not at the top level.
  publish(newer, nested);
  EXPECT_EQ(download_and_activate(context_).error(), "资源包内缺少 index.html，已放弃本次更新");
  EXPECT_EQ(state_.active(), std::nullopt);
}

TEST_F(Engine, FollowsRedirects) {
  Json m = publish(newer, bundle_zip(newer));
  // The download must follow the 302 Location to b.zip and verify the bytes it lands on.
  server_.set("/moved.zip", {302, "", server_.origin() + "/desktop/frontend/b.zip"});
  m["url"] = server_.origin() + "/moved.zip";
  set_manifest(m);
  EXPECT_EQ(download_and_activate(context_).value(), newer);
}

TEST_F(Engine, OverlappingCallsBothAnswerTheInstalledVersion) {
  publish(newer, bundle_zip(newer));
  std::expected<std::string, std::string> first, second;
  std::thread a([&] { first = download_and_activate(context_); });
  std::thread b([&] { second = download_and_activate(context_); });
  a.join();
  b.join();
  // The automatic update and the page's button may download at once; the
  // installations take turns, and neither caller is told of a failure.
  EXPECT_EQ(first ? *first : first.error(), newer);
  EXPECT_EQ(second ? *second : second.error(), newer);
  // No <version>.tmp staging folder may be left behind, and the active bundle recorded on disk
  // must match.
  EXPECT_FALSE(fs::exists(state_.hot_root() / (std::string(newer) + ".tmp")));
  EXPECT_EQ(read_active_bundle(state_.hot_root())->version, newer);
  EXPECT_EQ(state_.current_version(), newer);
}

// The first run installs the bundle and logs the switch plus a note that it takes effect at the
// next start. The second run logs a skip because the current version already equals newer.
TEST_F(Engine, AutoUpdateLogsItsOutcome) {
  publish(newer, bundle_zip(newer));
  ::testing::internal::CaptureStdout();
  run_auto_update(context_);
  run_auto_update(context_);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            std::string("[frontend] 已切换到热更资源 version=") + newer + "\n[frontend] 已预下载界面资源 " +
                newer + "，下次启动生效\n[frontend] 自动检查更新跳过：当前版本已是最新（" + newer + "）\n");
}

TEST_F(Engine, CommandsAnswerJson) {
  // With inline runners a command replies before dispatch returns, which lets call read result
  // straight away.
  InlineRunner main;
  InlineRunner workers;
  CommandRegistry registry(main, workers);
  register_hotupdate_commands(registry, context_);
  const auto call = [&](const char* name) {
    CommandResult result;
    registry.dispatch(name, "{}", [&](CommandResult r) { result = std::move(r); });
    return result;
  };
  // With no manifest, check answers JSON null and apply answers the no-bundle error.
  server_.set("/desktop/frontend/latest.json", {404, ""});
  EXPECT_EQ(call("check_frontend_update").value(), "null");
  EXPECT_EQ(call("apply_frontend_update").error(), "服务端没有可用的资源包");
  publish(newer, bundle_zip(newer));
  EXPECT_TRUE(call("check_frontend_update").value().starts_with("{\"version\":\"202612160800\""));
  ::testing::internal::CaptureStdout();
  // apply answers the version as a JSON string; rollback answers null and returns the current
  // version to builtin.
  EXPECT_EQ(call("apply_frontend_update").value(), "\"202612160800\"");
  EXPECT_EQ(call("rollback_frontend").value(), "null");
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(state_.current_version(), builtin);
}

// Builds a dist folder and makes keys with the repository's update-key tool. publish-bundle then
// writes latest.json and the archive. Serving those files shows the engine accepts the tool's
// manifest, notes, archive name and signature.
TEST_F(Engine, InstallsWhatThePublishToolMade) {
  TempDir work;
  const fs::path dist = work.path() / "dist";
  testing::write_file(dist / "index.html", "<!doctype html><p>published</p>");
  testing::write_file(dist / "version.json",
                      std::string("{\"version\": \"") + newer + "\", \"built_at\": \"x\"}");
  testing::write_file(dist / "assets/index.0123abcd.js", "export {};");
  const std::string keys = (work.path() / "keys").string();
  testing::run_command(testing::tool("update-key") + " generate " + keys);
  // From here the context verifies against the tool's key, so key_ plays no part in this test.
  context_.public_key =
      testing::run_command(testing::tool("update-key") + " setting " + keys + "/update.pub");
  const fs::path releases = work.path() / "releases";
  testing::run_command(testing::tool("publish-bundle") + " --key " + keys +
                       "/update.key --notes '界面更新' " + dist.string() + " " + releases.string() + " " +
                       server_.origin() + "/desktop/ >/dev/null");
  // The archive name publish-bundle gives this version.
  const std::string archive = std::string("tolvane-ui-") + newer + ".zip";
  server_.set("/desktop/frontend/latest.json", {200, read_file(releases / "frontend/latest.json")});
  server_.set("/desktop/frontend/" + archive, {200, read_file(releases / "frontend" / archive)});

  const auto offered = check_frontend_update(state_).value();
  ASSERT_TRUE(offered);
  EXPECT_EQ(offered->notes, "界面更新");
  EXPECT_EQ(offered->url, server_.origin() + "/desktop/frontend/" + archive);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(download_and_activate(context_).value(), newer);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_file(state_.hot_root() / newer / "index.html"), "<!doctype html><p>published</p>");
  EXPECT_EQ(read_file(state_.hot_root() / newer / "assets/index.0123abcd.js"), "export {};");
}

class PlainHttpEngine : public Engine {
 protected:
  PlainHttpEngine() : Engine(TestServer::Scheme::Http) {}
};

// The http base ends in three slashes, and the fetched path shows they collapse to one before
// /frontend/latest.json.
TEST_F(PlainHttpEngine, TheOverrideAllowsHttpAndLosesTrailingSlashes) {
  EnvGuard env("TOLVANE_DESKTOP_UPDATE_BASE", server_.origin() + "/desktop///");
  publish(newer, bundle_zip(newer));
  EXPECT_EQ(download_and_activate(context_).value(), newer);
  EXPECT_EQ(server_.seen().front().path, "/desktop/frontend/latest.json");
}

// Without the variable only lowercase https passes, so the scheme check is case-sensitive. With
// the base set to an http address, http passes and other schemes still fail.
TEST(EnsureHttpsUrl, AllowsHttpOnlyWithTheOverride) {
  {
    EnvGuard env("TOLVANE_DESKTOP_UPDATE_BASE", std::nullopt);
    EXPECT_TRUE(ensure_https_url("https://h/b.zip"));
    EXPECT_EQ(ensure_https_url("http://h/b.zip").error(), "更新地址必须使用 https：http://h/b.zip");
    EXPECT_EQ(ensure_https_url("HTTPS://h/b.zip").error(), "更新地址必须使用 https：HTTPS://h/b.zip");
  }
  EnvGuard env("TOLVANE_DESKTOP_UPDATE_BASE", "http://127.0.0.1:9");
  EXPECT_TRUE(ensure_https_url("http://h/b.zip"));
  EXPECT_EQ(ensure_https_url("ftp://h/b.zip").error(), "更新地址必须使用 https：ftp://h/b.zip");
}

// Arguments are the manifest, the current version and the shell version. "2" over "1" applies;
// equal versions don't. Build metadata is ignored (1.0.6 meets 1.0.6+build.5), and a pre-release
// is below its release (1.0.6-beta misses 1.0.6). Parts compare as numbers: v1.0.10 meets 1.0.6,
// though the text "1.0.10" sorts before "1.0.6".
TEST(ShouldApplyManifest, ComparesTheShellVersion) {
  FrontendManifest m{"2", "https://x", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_TRUE(should_apply_manifest(m, "1", "1.0.6"));
  EXPECT_FALSE(should_apply_manifest(m, "2", "1.0.6"));
  m.min_app_version = "1.0.6+build.5";
  EXPECT_TRUE(should_apply_manifest(m, "1", "1.0.6"));
  m.min_app_version = "1.0.6";
  EXPECT_FALSE(should_apply_manifest(m, "1", "1.0.6-beta"));
  EXPECT_TRUE(should_apply_manifest(m, "1", "v1.0.10"));
}

}  // namespace
}  // namespace tolvane
