// Start-up: demo data only into an empty database, migrations recorded, the
// UI folder served with its single-page fallback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

#include "support/server_process.h"

namespace tolvane::testing {
namespace {

// A run without demo data registers its own store first. The demo run on the same file must then
// seed nothing: one brand, one user, no demo owner, and the store's own sign-in still works.
TEST(StartupTest, DemoDataGoesOnlyIntoAnEmptyDatabase) {
  TempDir dir;
  auto db_path = dir.path() / "store.db";
  DbPeek db(db_path);
  {
    // The block ends this process before the demo run opens the same file. stop() returning 0
    // means it exited cleanly.
    ServerProcess plain({.db = db_path, .demo = false});
    ASSERT_EQ(register_store(plain, db, "13900000004", "自己的店", "mypass12").code, 0);
    EXPECT_EQ(plain.stop(), 0);
  }
  ServerProcess demo({.db = db_path, .demo = true});
  EXPECT_TRUE(sign_in(demo, kOwnerMobile, kDemoPassword).empty());
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM brands"), 1);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM users"), 1);
  EXPECT_FALSE(sign_in(demo, "13900000004", "mypass12").empty());
}

// The first run seeds the demo data and runs migrations, and the block ends it. The second run
// asks for a different demo owner mobile but must add no store or user and no migration row.
TEST(StartupTest, DemoSeedingTwiceAddsNothing) {
  TempDir dir;
  auto db_path = dir.path() / "store.db";
  { ServerProcess first({.db = db_path}); }
  DbPeek before(db_path);
  std::int64_t migrations = before.integer("SELECT COUNT(*) FROM schema_migrations");
  // If seeding were keyed on the demo mobile, this changed mobile would make the counts grow past
  // 2.
  ServerProcess second({.db = db_path, .env = {{"TOLVANE_DEMO_MOBILE", "13700000000"}}});
  DbPeek db(db_path);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM stores"), 2);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM users"), 2);
  EXPECT_FALSE(sign_in(second, kOwnerMobile, kDemoPassword).empty());
  // Migrations ran once, at the first start.
  EXPECT_GT(migrations, 0);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM schema_migrations"), migrations);
}

// The four settings replace the default demo accounts, so the built-in owner mobile cannot sign
// in.
TEST(StartupTest, DemoUsersComeFromSettings) {
  TempDir dir;
  ServerProcess server({.db = dir.path() / "store.db",
                        .env = {{"TOLVANE_DEMO_MOBILE", "13700000000"},
                                {"TOLVANE_DEMO_PASSWORD", "ownerpw1"},
                                {"TOLVANE_DEMO_CASHIER_MOBILE", "13700000001"},
                                {"TOLVANE_DEMO_CASHIER_PASSWORD", "cashpw1"}}});
  EXPECT_FALSE(sign_in(server, "13700000000", "ownerpw1").empty());
  EXPECT_FALSE(sign_in(server, "13700000001", "cashpw1").empty());
  EXPECT_TRUE(sign_in(server, kOwnerMobile, kDemoPassword).empty());
}

// secret.txt sits next to dist, not inside it, so any path that climbs out of dist would expose
// its text.
TEST(StartupTest, ServesTheUiFolderWithSinglePageFallback) {
  TempDir dir;
  auto dist = dir.path() / "dist";
  std::filesystem::create_directories(dist / "assets");
  std::ofstream(dist / "index.html") << "<!doctype html><title>index</title>";
  std::ofstream(dist / "assets" / "app-1234.js") << "console.log(1)";
  std::ofstream(dir.path() / "secret.txt") << "outside";
  ServerProcess server(
      {.db = dir.path() / "store.db", .demo = false, .extra_args = {"--dist", dist.string()}});

  // An empty body_start matches any body, and an empty cache skips the header check, which the 404
  // rows rely on.
  struct Case {
    std::string path;
    int status;
    std::string body_start, cache;
  };
  // Paths with no file fall back to index.html marked no-store. The hashed asset gets a year-long
  // immutable cache. A missing file under /assets and both climbing paths give 404, with no
  // fallback.
  for (const Case& c : std::vector<Case>{
           {"/", 200, "<!doctype html>", "no-store"},
           {"/member", 200, "<!doctype html>", "no-store"},
           {"/stat/member-stats", 200, "<!doctype html>", "no-store"},
           {"/assets/app-1234.js", 200, "console.log", "public, max-age=31536000, immutable"},
           {"/assets/missing.js", 404, "", ""},
           {"/../secret.txt", 404, "", ""},
           {"/assets/../../secret.txt", 404, "", ""},
       }) {
    SCOPED_TRACE(c.path);
    auto answer = server.http().Get(c.path.c_str());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_TRUE(answer->body.starts_with(c.body_start)) << answer->body;
    EXPECT_NE(answer->body, "outside");
    if (!c.cache.empty()) {
      EXPECT_EQ(answer->get_header_value("Cache-Control"), c.cache);
    }
  }
  auto js = server.http().Get("/assets/app-1234.js");
  EXPECT_EQ(js->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
}

TEST(StartupTest, ContactPictureIsServedAsPng) {
  TempDir dir;
  ServerProcess server({.db = dir.path() / "store.db"});
  std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
  Envelope contact = server.post("/api/store/contact", {}, token);
  ASSERT_EQ(contact.code, 0);
  std::string image = contact.data["image"];
  // The image URL must be absolute on this server's loopback port. Cutting that prefix leaves the
  // path to fetch.
  std::string prefix = "http://127.0.0.1:" + std::to_string(server.port());
  ASSERT_TRUE(image.starts_with(prefix)) << image;
  auto picture = server.http().Get(image.substr(prefix.size()).c_str());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
  // The body must begin with the standard PNG signature, not just carry the header.
  EXPECT_TRUE(picture->body.starts_with("\x89PNG"));
}

}  // namespace
}  // namespace tolvane::testing
