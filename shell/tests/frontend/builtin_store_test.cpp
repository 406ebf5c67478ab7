/*
 * Tests BuiltinStore, the table of UI files held in the binary. find matches a path exactly.
 * lookup falls back from the exact path to a .html or /index.html form and finally to index.html.
 * read_builtin_version takes the version text from version.json, or gives "0".
 */
#include <gtest/gtest.h>

#include <array>

#include "frontend/builtin_store.h"
#include "frontend/bundle_selection.h"

namespace tolvane {
namespace {

// embedded_bundle() here is the fixture folder next to this file, embedded by
// the same build step as the real UI bundle.
TEST(EmbeddedBundle, HoldsEveryFixtureFileWithItsBytesAndType) {
  const auto& store = embedded_bundle();
  // Nine entries although eight are listed, because about.html is also in the fixture and is
  // reached through lookup below.
  EXPECT_EQ(store.size(), 9u);
  struct Expected {
    const char* path;
    std::string_view bytes;
    const char* mime;
  };
  for (const auto& e : std::to_array<Expected>({
           {"index.html", "<!doctype html><title>built-in index</title>\n", "text/html"},
           {"assets/app.0123abcd.js", "console.log(\"built-in app\");\n", "text/javascript"},
           {"assets/style.0123abcd.css", "body{margin:0}\n", "text/css"},
           {"assets/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n", "image/svg+xml"},
           {"assets/名 字.txt", "名字\n", "text/plain"},
           {"docs/index.html", "<!doctype html><title>docs</title>\n", "text/html"},
           {"manifest.webmanifest", "{\"name\":\"Tolvane\"}\n", "application/manifest+json"},
           {"version.json", "{\"version\":\"202612080348\",\"built_at\":\"2026-12-08T03:48:00Z\"}\n",
            "application/json"},
       })) {
    const auto file = store.find(e.path);
    ASSERT_TRUE(file) << e.path;
    EXPECT_EQ(file->bytes, e.bytes) << e.path;
    EXPECT_EQ(file->mime, e.mime) << e.path;
  }
  // The version is the text of the version field; built_at plays no part.
  EXPECT_EQ(read_builtin_version(store), "202612080348");
}

struct LookupCase {
  const char* key;
  const char* served;  // path of the file the store answers with
};

void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << c.key;
}

class BuiltinLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(BuiltinLookup, FallsBackInOrder) {
  const auto& store = embedded_bundle();
  const auto file = store.lookup(GetParam().key);
  ASSERT_TRUE(file);
  // Compares against the bytes of the file that find returns for the expected path, so the case
  // fails if lookup served any other file.
  EXPECT_EQ(file->bytes, store.find(GetParam().served)->bytes);
}

// An empty key and any unknown path, whether asset-like or route-like, fall back to index.html.
INSTANTIATE_TEST_SUITE_P(Table, BuiltinLookup,
                         ::testing::Values(LookupCase{"assets/app.0123abcd.js", "assets/app.0123abcd.js"},
                                           LookupCase{"about", "about.html"},
                                           LookupCase{"docs", "docs/index.html"},
                                           LookupCase{"assets/missing.js", "index.html"},
                                           LookupCase{"member/list", "index.html"},
                                           LookupCase{"", "index.html"}));

TEST(BuiltinStore, ExactFindHasNoFallback) {
  EXPECT_FALSE(embedded_bundle().find("about"));
  // A name without its file form, such as about or the folder assets, is not found, because find
  // tries no .html or index.html variants.
  EXPECT_FALSE(embedded_bundle().find("assets"));
}

TEST(BuiltinStore, NothingOnlyWhenIndexIsMissingToo) {
  // A hand-built store without index.html. Its entries are listed out of order and one MIME type
  // is empty, yet both paths still resolve.
  const std::array entries{StoredEntry{"b.js", {"b", "text/javascript"}}, StoredEntry{"a.js", {"a", ""}}};
  const BuiltinStore store(entries);
  EXPECT_EQ(store.lookup("a.js")->bytes, "a");
  EXPECT_EQ(store.lookup("b.js")->bytes, "b");
  EXPECT_FALSE(store.lookup("c.js"));
  // With no index.html there is no last fallback, so unknown paths, and index itself, give
  // nothing.
  EXPECT_FALSE(store.lookup("index"));
}

struct VersionFileCase {
  const char* content;  // nullptr: no version.json at all
  const char* version;
};

void PrintTo(const VersionFileCase& c, std::ostream* os) {
  *os << (c.content ? c.content : "(none)");
}

class BuiltinVersion : public ::testing::TestWithParam<VersionFileCase> {};

TEST_P(BuiltinVersion, ReadsVersionOrZero) {
  std::vector<StoredEntry> entries{{"index.html", {"<html>", "text/html"}}};
  if (GetParam().content) entries.push_back({"version.json", {GetParam().content, "application/json"}});
  EXPECT_EQ(read_builtin_version(BuiltinStore(entries)), GetParam().version);
}

// Only a version field holding JSON text counts, and non-numeric text such as 1.2.3 is kept as it
// is. A number, a missing field, an array, truncated JSON or an empty file all read as "0".
INSTANTIATE_TEST_SUITE_P(
    Table, BuiltinVersion,
    ::testing::Values(VersionFileCase{nullptr, "0"},
                      VersionFileCase{R"({"version":"202612080348","built_at":"x"})", "202612080348"},
                      VersionFileCase{R"({"version":"1.2.3"})", "1.2.3"},
                      VersionFileCase{R"({"version":202612080348})", "0"},
                      VersionFileCase{R"({"built_at":"x"})", "0"},
                      VersionFileCase{R"(["202612080348"])", "0"}, VersionFileCase{R"({"version":"1")", "0"},
                      VersionFileCase{"", "0"}));

}  // namespace
}  // namespace tolvane
