/*
 * Tests self-update end to end against a local HTTPS test server. Each fixture copies the restart
 * fixture program into a temporary folder as the executable to replace. publish() serves a release
 * description and a shell-script package signed with a test key. Tests then call check_for_update
 * and download_and_install and inspect the executable's bytes and the folder's file list, so any
 * file left behind fails a test. One test spawns the copied fixture as a real process to follow
 * the install and restart; others cover the page commands, package-managed paths, the publish
 * tool's output and release parsing.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "core/command_registry.h"
#include "selfupdate/commands.h"
#include "selfupdate/release.h"
#include "selfupdate/self_updater.h"
#include "selfupdate/update_commands.h"
#include "update_test_support.h"

// The current environment, passed to posix_spawn so the child sees the same variables.
extern char** environ;

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::TestServer;

// The new "executable": a script that records how it was started.
constexpr const char* package = "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/marker\"\n";

class SelfUpdate : public ::testing::Test {
 protected:
  // The executable starts as a copy of the restart fixture, and original_ keeps its bytes to prove
  // that a refused update left it untouched.
  SelfUpdate() : server_(TestServer::Scheme::Https) {
    config_.endpoint = server_.origin() + "/desktop/updater/latest.json";
    config_.public_key = key_.public_setting;
    config_.current_version = "1.0.6";
    config_.platform = "linux-x86_64";
    config_.executable = dir_.path() / "tolvane";
    fs::copy_file(TOLVANE_RESTART_FIXTURE, config_.executable);
    original_ = read_file(config_.executable);
  }

  // Serves the package at a fixed path and a release that names it under one platform. A null
  // signature leaves the signature member out; any other value, even an empty string, is written
  // in.
  void publish(const std::string& version, const Json& signature,
               const std::string& platform = "linux-x86_64") {
    server_.set("/desktop/updater/pkg", {200, package});
    Json release = {{"version", version},
                    {"notes", "更快的打印"},
                    {"pub_date", "2026-12-16T08:00:00Z"},
                    {"platforms", {{platform, {{"url", server_.origin() + "/desktop/updater/pkg"}}}}}};
    if (!signature.is_null()) release["platforms"][platform]["signature"] = signature;
    server_.set("/desktop/updater/latest.json", {200, release.dump()});
  }

  // Returns the sorted names of everything in the temporary folder, for exact comparison.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  TestServer server_;
  testing::TestKey key_ = testing::make_test_key();
  SelfUpdateConfig config_;
  std::string original_;
};

TEST_F(SelfUpdate, AGoodPackageInstallsAndRestarts) {
  publish("1.0.7", key_.sign(package));
  const std::string exe = config_.executable.string();
  const std::string ca = testing::test_ca().ca_pem.string();
  // The arguments are the ones the restart fixture expects, in its order: endpoint, public key,
  // then CA file.
  char* argv[] = {const_cast<char*>(exe.c_str()), config_.endpoint.data(), config_.public_key.data(),
                  const_cast<char*>(ca.c_str()), nullptr};
  pid_t pid = 0;
  // Runs the update as a separate process, because it replaces the running program and executes it
  // again.
  ASSERT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // Exit 0 comes from the new script, since the fixture itself exits with 2, 3 or 4 when something
  // fails.
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(config_.executable), package);
  // The script writes its arguments to marker, so the word "restarted" shows the restart passed
  // its argument through.
  EXPECT_EQ(read_file(dir_.path() / "marker"), "restarted\n");  // written by the new program
  struct stat info {};
  ASSERT_EQ(::stat(exe.c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  // Only the replaced executable and the marker remain, so no download or sibling file is left
  // behind.
  EXPECT_EQ(files(), (std::vector<std::string>{"marker", "tolvane"}));
}

TEST_F(SelfUpdate, ReportsProgressWhileDownloading) {
  publish("1.0.7", key_.sign(package));
  std::vector<std::pair<char, std::uint64_t>> events;
  // The first callback receives the total length, and the second receives each chunk's length.
  DownloadProgress progress{[&](std::uint64_t length) { events.emplace_back('S', length); },
                            [&](std::uint64_t length) { events.emplace_back('C', length); }};
  ASSERT_TRUE(download_and_install(config_, progress));
  ASSERT_GE(events.size(), 2u);
  // Expects one start event with the whole size, followed by chunk events that add up to it.
  EXPECT_EQ(events.front(), (std::pair<char, std::uint64_t>{'S', std::string(package).size()}));
  std::uint64_t sum = 0;
  for (std::size_t i = 1; i < events.size(); ++i) {
    EXPECT_EQ(events[i].first, 'C');
    sum += events[i].second;
  }
  EXPECT_EQ(sum, std::string(package).size());
  EXPECT_EQ(read_file(config_.executable), package);
}

TEST_F(SelfUpdate, RefusesUnsignedOrForeignPackagesAndChangesNothing) {
  const auto other = testing::make_test_key();
  // An empty signature counts as missing. Another key's signature, a signature over other bytes,
  // and text that is not base64 all fail verification.
  const std::pair<Json, const char*> cases[] = {
      {"", "更新包缺少签名，已放弃本次更新"},
      {other.sign(package), "更新包签名校验失败，已放弃本次更新"},
      {key_.sign("something else"), "更新包签名校验失败，已放弃本次更新"},
      {"not base64 at all", "更新包签名校验失败，已放弃本次更新"},
  };
  for (const auto& [signature, error] : cases) {
    publish("1.0.7", signature);
    EXPECT_EQ(download_and_install(config_, {}).error(), error) << signature;
    EXPECT_EQ(read_file(config_.executable), original_);
    // After a refusal, the folder must hold only the original executable.
    EXPECT_EQ(files(), (std::vector<std::string>{"tolvane"}));
  }
  // A release without the member at all is no valid description.
  publish("1.0.7", nullptr);
  // Without the member, the description itself fails to parse, which gives a different error from
  // a refused signature.
  EXPECT_TRUE(download_and_install(config_, {}).error().starts_with("解析更新信息失败："));
  EXPECT_EQ(read_file(config_.executable), original_);
}

TEST_F(SelfUpdate, NothingOfferedIsTheNewestVersion) {
  // The same version, the same version with a v prefix, an older version, and a newer one only for
  // another platform all count as nothing to install.
  const std::pair<const char*, const char*> cases[] = {{"1.0.6", "linux-x86_64"},
                                                       {"v1.0.6", "linux-x86_64"},
                                                       {"1.0.5", "linux-x86_64"},
                                                       {"1.0.7", "windows-x86_64"}};
  for (const auto& [version, platform] : cases) {
    publish(version, key_.sign(package), platform);
    EXPECT_EQ(check_for_update(config_).value(), std::nullopt) << version << platform;
    // download_and_install reports these same cases as an error.
    EXPECT_EQ(download_and_install(config_, {}).error(), "当前已是最新版本");
  }
  // A 404 for the description means no update, while a 502 is an error that names the status.
  server_.set("/desktop/updater/latest.json", {404, ""});
  EXPECT_EQ(check_for_update(config_).value(), std::nullopt);
  server_.set("/desktop/updater/latest.json", {502, ""});
  EXPECT_EQ(check_for_update(config_).error(), "更新信息返回异常状态：502 Bad Gateway");
  EXPECT_EQ(read_file(config_.executable), original_);
}

// The page-facing commands answer in JSON text with the keys shown.
TEST_F(SelfUpdate, CommandsAnswerThePagesShape) {
  InlineRunner main;
  InlineRunner workers;
  CommandRegistry registry(main, workers);
  std::vector<std::string> events;
  register_selfupdate_commands(registry, config_,
                               [&](const OrderedJson& event) { events.push_back(event.dump()); });
  const auto call = [&](const char* name) {
    CommandResult result;
    registry.dispatch(name, "{}", [&](CommandResult r) { result = std::move(r); });
    return result;
  };
  publish("1.0.7", key_.sign(package));
  EXPECT_EQ(call("updater_check").value(),
            "{\"version\":\"1.0.7\",\"currentVersion\":\"1.0.6\",\"date\":\"2026-12-16T08:00:00Z\",\"body\":"
            "\"更快的打印\",\"packageManaged\":false}");
  // A successful install answers with JSON null.
  EXPECT_EQ(call("updater_download_and_install").value(), "null");
  // At least a start event, one progress event and a finish event reach the event sink, in that
  // order.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "{\"event\":\"Started\",\"data\":{\"contentLength\":" +
                                std::to_string(std::string(package).size()) + "}}");
  EXPECT_TRUE(events[1].starts_with("{\"event\":\"Progress\",\"data\":{\"chunkLength\":"));
  EXPECT_EQ(events.back(), "{\"event\":\"Finished\"}");
  // The reply still reports currentVersion 1.0.6, so the same offer comes back after installing.
  EXPECT_EQ(call("updater_check").value(),
            "{\"version\":\"1.0.7\",\"currentVersion\":\"1.0.6\",\"date\":\"2026-12-16T08:00:00Z\",\"body\":"
            "\"更快的打印\",\"packageManaged\":false}");
  EXPECT_TRUE(registry.contains("restart_app"));
}

// A package-managed config still receives the offer, flagged as package-managed. Installing then
// fails with a message naming the version, and the file is left alone.
TEST_F(SelfUpdate, APackageManagedExecutableIsOfferedButNeverReplaced) {
  publish("1.0.7", key_.sign(package));
  config_.package_managed = true;
  const auto offer = check_for_update(config_).value();
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->version, "1.0.7");
  EXPECT_TRUE(offer->package_managed);
  EXPECT_EQ(download_and_install(config_, {}).error(),
            "本程序由系统的软件包管理器安装，新版本 v1.0.7 请通过软件包管理器更新");
  EXPECT_EQ(read_file(config_.executable), original_);
  EXPECT_EQ(files(), (std::vector<std::string>{"tolvane"}));
}

// /usr/bin and /usr/lib count as package-managed, /usr/local does not, and /usr/local/../bin does,
// so .. components are taken into account. Look-alike prefixes, relative paths and empty text do
// not count.
TEST(PackageManagedPath, OnlyTheSystemsOwnFoldersUnderUsr) {
  const std::pair<const char*, bool> cases[] = {
      {"/usr/bin/tolvane", true},
      {"/usr/lib/tolvane/tolvane", true},
      {"/usr/local/bin/tolvane", false},
      {"/usr/local/../bin/tolvane", true},
      {"/usrx/bin/tolvane", false},
      {"/opt/tolvane/tolvane", false},
      {"/home/a/.local/bin/tolvane", false},
      {"usr/bin/tolvane", false},
      {"", false},
  };
  for (const auto& [path, managed] : cases) EXPECT_EQ(is_package_managed_path(path), managed) << path;
}

// Generates a key pair with the update-key tool and uses its public setting as the config key. It
// then publishes version 1.0.8 with publish-release and serves both files it wrote under the
// /desktop base the tool was given.
TEST_F(SelfUpdate, InstallsWhatThePublishToolMade) {
  const std::string keys = (dir_.path() / "keys").string();
  testing::run_command(testing::tool("update-key") + " generate " + keys);
  config_.public_key = testing::run_command(testing::tool("update-key") + " setting " + keys + "/update.pub");
  testing::write_file(dir_.path() / "work/package", package);
  const fs::path releases = dir_.path() / "releases";
  testing::run_command(testing::tool("publish-release") + " --key " + keys +
                       "/update.key --platform linux-x86_64 " + (dir_.path() / "work/package").string() +
                       " 1.0.8 " + releases.string() + " " + server_.origin() + "/desktop >/dev/null");
  server_.set("/desktop/updater/latest.json", {200, read_file(releases / "updater/latest.json")});
  server_.set("/desktop/updater/tolvane-1.0.8-linux-x86_64",
              {200, read_file(releases / "updater/tolvane-1.0.8-linux-x86_64")});
  EXPECT_EQ(check_for_update(config_).value()->version, "1.0.8");
  ASSERT_TRUE(download_and_install(config_, {}));
  EXPECT_EQ(read_file(config_.executable), package);
}

// Registering a second time must throw logic_error.
TEST(UpdateCommands, RegistersEveryUpdateCommandOnce) {
  TempDir dir;
  const BuiltinStore store({});
  FrontendState state("0", dir.path(), store, std::nullopt);
  InlineRunner main;
  InlineRunner workers;
  CommandRegistry registry(main, workers);
  register_update_commands(registry, state, workers, {});
  for (const char* name : {"check_frontend_update", "apply_frontend_update", "rollback_frontend",
                           "updater_check", "updater_download_and_install", "restart_app"}) {
    EXPECT_TRUE(registry.contains(name)) << name;
  }
  EXPECT_THROW(register_update_commands(registry, state, workers, {}), std::logic_error);
}

// Replacing into a folder that does not exist fails, and the temporary folder must stay empty
// afterwards.
TEST(ReplaceExecutable, LeavesNoSiblingWhenItFails) {
  TempDir dir;
  const fs::path exe = dir.path() / "missing-folder" / "tolvane";
  EXPECT_FALSE(replace_executable(exe, "x"));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The errors name the missing or mistyped field. A platform entry without a signature is rejected,
// while an empty platforms object is accepted.
TEST(ParseRelease, NamesWhatIsWrong) {
  EXPECT_TRUE(parse_release(R"({"version":"1","platforms":{}})"));
  const std::pair<const char*, const char*> cases[] = {
      {"[]", "expected a JSON object"},
      {R"({"platforms":{}})", "missing field `version`"},
      {R"({"version":"1"})", "missing object field `platforms`"},
      {R"({"version":"1","platforms":{"p":{"url":"u"}}})", "missing field `signature`"},
      {R"({"version":"1","notes":5,"platforms":{}})", "invalid type of field `notes`: expected a string"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(parse_release(text).error(), error) << text;
}

}  // namespace
}  // namespace tolvane
