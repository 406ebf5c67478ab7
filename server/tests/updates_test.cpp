// The desktop update channel under /desktop/: what tools/publish-bundle and
// tools/publish-release put into the releases folder is handed out as it is,
// and nothing else of the disk is.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "support/server_process.h"

namespace tolvane::testing {
namespace {

// Creates the missing parent folders first, so a file can be placed at any depth; the stream
// truncates an existing file, which is how a manifest is replaced in place.
void write(const std::filesystem::path& file, const std::string& content) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// Each test gets a fresh temporary folder whose releases tree holds one manifest and one artifact
// for each of the frontend and updater channels, and a server started with --releases pointing at
// that tree.
class UpdatesTest : public ::testing::Test {
 protected:
  UpdatesTest() {
    write(releases / "frontend" / "latest.json", R"({"version":"202612170000"})");
    // The explicit length 13 keeps the embedded NUL and the bytes after it; built from the bare
    // literal, the content would stop at the zero.
    write(releases / "frontend" / "tolvane-ui-202612170000.zip", std::string("PK\x03\x04zip\0bytes", 13));
    write(releases / "updater" / "latest.json", R"({"version":"1.0.7"})");
    // The explicit length 6 likewise keeps the NUL inside the content.
    write(releases / "updater" / "tolvane-1.0.7-linux-x86_64", std::string("\x7f"
                                                                           "ELF\0\1",
                                                                           6));
  }

  // Members are built in declaration order, so the folder exists and releases is set before the
  // server starts; the constructor body runs after that, so every file here is written after the
  // server is already running.
  TempDir dir;
  std::filesystem::path releases = dir.path() / "releases";
  ServerProcess server{
      {.db = dir.path() / "store.db", .demo = false, .extra_args = {"--releases", releases.string()}}};
};

// Each case compares the body byte for byte with the file on disk and checks the headers:
// manifests must come with no-store, the artifacts with no-cache.
TEST_F(UpdatesTest, PublishedFilesAreServedAsTheyAre) {
  struct Case {
    std::string path, file, content_type, cache_control;
  };
  for (const Case& c :
       std::vector<Case>{{"/desktop/frontend/latest.json", "frontend/latest.json",
                          "application/json; charset=utf-8", "no-store"},
                         {"/desktop/frontend/tolvane-ui-202612170000.zip",
                          "frontend/tolvane-ui-202612170000.zip", "application/zip", "no-cache"},
                         {"/desktop/updater/latest.json", "updater/latest.json",
                          "application/json; charset=utf-8", "no-store"},
                         {"/desktop/updater/tolvane-1.0.7-linux-x86_64", "updater/tolvane-1.0.7-linux-x86_64",
                          "application/octet-stream", "no-cache"}}) {
    SCOPED_TRACE(c.path);
    auto answer = server.http().Get(c.path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    std::ifstream in(releases / c.file, std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(answer->body, expected);
    EXPECT_EQ(answer->get_header_value("Content-Type"), c.content_type);
    EXPECT_EQ(answer->get_header_value("Cache-Control"), c.cache_control);
  }
}

// The first GET must still see the original version, so the second one shows that the rewritten
// manifest is read again instead of a copy kept from before.
TEST_F(UpdatesTest, AnUpdatedManifestIsServedAtOnce) {
  ASSERT_EQ(server.http().Get("/desktop/frontend/latest.json")->body, R"({"version":"202612170000"})");
  write(releases / "frontend" / "latest.json", R"({"version":"202612170001"})");
  EXPECT_EQ(server.http().Get("/desktop/frontend/latest.json")->body, R"({"version":"202612170001"})");
}

// Plants files around the channel: outside the releases folder, at its top level, hidden, nested,
// under an unfinished name, in an unknown channel, and a symlink pointing out; the updater
// manifest is also removed.
TEST_F(UpdatesTest, NothingOutsideTheChannelIsReachable) {
  write(dir.path() / "secret.txt", "outside");
  write(releases / "notes.txt", "top of the folder");
  write(releases / "frontend" / ".hidden", "hidden");
  write(releases / "frontend" / "sub" / "x.zip", "nested");
  write(releases / "frontend" / "latest.json.new", "half written");
  write(releases / "other" / "latest.json", "{}");
  std::filesystem::create_symlink(dir.path() / "secret.txt", releases / "frontend" / "escape.zip");
  std::filesystem::remove(releases / "updater" / "latest.json");

  // Raw and percent-encoded dot-dot paths and bare folder paths must all answer 404, without
  // leaking the outside or half-written content in the body.
  for (std::string path :
       {"/desktop/updater/latest.json",  // a manifest the folder does not hold
        "/desktop/frontend/missing.zip", "/desktop/notes.txt", "/desktop/other/latest.json",
        "/desktop/frontend/.hidden", "/desktop/frontend/sub/x.zip", "/desktop/frontend/latest.json.new",
        "/desktop/frontend/escape.zip", "/desktop/frontend/../../secret.txt",
        "/desktop/frontend/%2e%2e/%2e%2e/secret.txt", "/desktop/frontend/..%2f..%2fsecret.txt",
        "/desktop/../secret.txt", "/desktop/frontend/", "/desktop/frontend", "/desktop/"}) {
    SCOPED_TRACE(path);
    auto answer = server.http().Get(path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404);
    EXPECT_EQ(answer->body.find("outside"), std::string::npos);
    EXPECT_EQ(answer->body.find("half written"), std::string::npos);
  }
  // A manifest that is not there answers the service's envelope.
  auto missing = server.http().Get("/desktop/updater/latest.json");
  // parse throws on a body that is not JSON, which fails the test.
  auto envelope = nlohmann::json::parse(missing->body);
  EXPECT_EQ(envelope["code"], 404);
  EXPECT_FALSE(envelope["msg"].get<std::string>().empty());
}

// A server started without --releases still answers requests under /desktop/, with 404.
TEST(UpdatesWithoutReleasesTest, TheChannelIsEmpty) {
  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db", .demo = false}};
  auto answer = server.http().Get("/desktop/frontend/latest.json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 404);
}

}  // namespace
}  // namespace tolvane::testing
