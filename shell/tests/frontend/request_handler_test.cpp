/*
 * Tests the frontend request handler against the embedded built-in bundle, once alone and once
 * with a hot bundle written to a temporary folder. A table of paths gives the expected status,
 * body, Content-Type and Cache-Control for both setups. check() resolves a body source such as
 * builtin:<path> into bytes and compares the whole header list in order. Further tests cover a 404
 * when no index.html exists anywhere, a 500 for a stored type that is no header value, requests
 * during concurrent set_active switches, built-in bodies served without copying, and the stdout
 * log governed by TOLVANE_DESKTOP_LOG_REQUESTS.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "frontend/request_handler.h"
#include "temp_dir.h"

namespace tolvane {
namespace {

using tolvane::testing::TempDir;

// This is the Cache-Control expected on most served files, including the index page served as a
// fallback. index.html asked for directly and version.json get no_store instead.
constexpr const char* immutable = "public, max-age=31536000, immutable";
constexpr const char* no_store = "no-store";

// Sets TOLVANE_DESKTOP_LOG_REQUESTS for one test; restores "unset" after.
class LogRequestsEnv {
 public:
  // A null value sets nothing; this is how LogCase expresses the unset case. The destructor unsets
  // the variable in every case.
  explicit LogRequestsEnv(const char* value) {
    if (value) ::setenv(name, value, 1);
  }
  ~LogRequestsEnv() { ::unsetenv(name); }

 private:
  static constexpr const char* name = "TOLVANE_DESKTOP_LOG_REQUESTS";
};

// The hot bundle of these tests: a newer copy that dropped app.0123abcd.js.
class HotBundle {
 public:
  // Version folder 202612090000 holds an index, a version.json, an asset the built-in bundle
  // lacks, an upper-case PNG, a nested file and two files with no known extension. Together they
  // let the table tell hot answers apart from built-in ones.
  HotBundle() {
    tmp_.write("202612090000/index.html", "<!doctype html><title>hot index</title>");
    tmp_.write("202612090000/version.json", R"({"version":"202612090000"})");
    tmp_.write("202612090000/assets/new.11112222.js", "console.log('hot');");
    tmp_.write("202612090000/assets/IMG.PNG", "\x89PNG");
    tmp_.write("202612090000/assets/dir/inner.js", "inner");
    tmp_.write("202612090000/LICENSE", "license");
    tmp_.write("202612090000/data.unknownext", "data");
  }
  // The folder lies inside tmp_, so it stays valid only as long as this object.
  ActiveBundle active() const { return {"202612090000", tmp_.path() / "202612090000"}; }

 private:
  TempDir tmp_;
};

struct Expected {
  int status;
  // "builtin:<path>" / "hot:<path>": that file's bytes; anything else: the
  // literal body.
  std::string body;
  const char* content_type;
  const char* cache_control;  // nullptr for 400/404: no other headers
};

// One request path, with its expected answer when no hot bundle is active and when the HotBundle
// is active.
struct HandlerCase {
  const char* path;
  Expected without_hot;
  Expected with_hot;
};

// Lets gtest name a failing parameter by its path.
void PrintTo(const HandlerCase& c, std::ostream* os) {
  *os << c.path;
}

// Resolves a body source. builtin: drops 8 characters and looks up the rest in the embedded store,
// so builtin:index.html finds index.html. hot: drops 4 characters and reads that file from the hot
// folder in binary mode. Any other text is the body itself.
std::string expected_body(const std::string& source, const HotBundle& hot) {
  if (source.starts_with("builtin:")) return std::string(embedded_bundle().find(source.substr(8))->bytes);
  if (source.starts_with("hot:")) {
    std::ifstream in(hot.active().dir / source.substr(4), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  return source;
}

// Headers compare as an ordered list: Content-Type first, then Cache-Control and
// Access-Control-Allow-Origin only when a cache rule is expected. A 400 or 404 must therefore
// carry Content-Type alone.
void check(const Response& response, const Expected& e, const HotBundle& hot, const char* path) {
  SCOPED_TRACE(path);
  EXPECT_EQ(response.status, e.status);
  EXPECT_EQ(response.body_view(), expected_body(e.body, hot));
  std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", e.content_type}};
  if (e.cache_control) {
    headers.emplace_back("Cache-Control", e.cache_control);
    headers.emplace_back("Access-Control-Allow-Origin", "*");
  }
  EXPECT_EQ(response.headers, headers);
}

// Each table row runs once in each fixture test below. Each run gets a fresh hot_ in its own
// temporary folder.
class HandleRequest : public ::testing::TestWithParam<HandlerCase> {
 protected:
  HotBundle hot_;
};

TEST_P(HandleRequest, AnswersFromBuiltinAlone) {
  // No active bundle, so every answer must come from the embedded store.
  const FrontendState state("202612080348", "/unused", embedded_bundle(), std::nullopt);
  ::testing::internal::CaptureStdout();
  check(handle_request(state, GetParam().path), GetParam().without_hot, hot_, GetParam().path);
  ::testing::internal::GetCapturedStdout();
}

TEST_P(HandleRequest, AnswersFromHotFirst) {
  // The hot bundle is active, yet files it lacks still come from the built-in store, as the
  // table's with_hot column shows.
  const FrontendState state("202612080348", "/unused", embedded_bundle(), hot_.active());
  ::testing::internal::CaptureStdout();
  check(handle_request(state, GetParam().path), GetParam().with_hot, hot_, GetParam().path);
  ::testing::internal::GetCapturedStdout();
}

// The answer for paths refused before any lookup: plain UTF-8 text and no cache headers.
const Expected bad_path{400, "非法路径", "text/plain; charset=utf-8", nullptr};
// Both builtin_index_page and builtin_index carry the same bytes. The index served as a fallback
// for a route or a missing file is immutable, while index.html asked for by name is no-store.
const Expected builtin_index_page{200, "builtin:index.html", "text/html", immutable};
const Expected builtin_index{200, "builtin:index.html", "text/html", no_store};
const Expected hot_index{200, "hot:index.html", "text/html", no_store};
const Expected builtin_app{200, "builtin:assets/app.0123abcd.js", "text/javascript", immutable};

// An empty path, extra leading slashes, backslashes, dot segments and doubled slashes all
// normalise to the same stored name; for example, /./assets/./app.0123abcd.js becomes
// assets/app.0123abcd.js. Segments of .., drive letters, a lone dot and a leading backslash give
// 400.
INSTANTIATE_TEST_SUITE_P(
    Table, HandleRequest,
    ::testing::Values(
        HandlerCase{"/", builtin_index, hot_index}, HandlerCase{"", builtin_index, hot_index},
        HandlerCase{"/index.html", builtin_index, hot_index},
        HandlerCase{"///index.html", builtin_index, hot_index},
        // Routes of the page: the hot bundle's own fallback asks for
        // index.html, the built-in store's fallback keeps the route's name.
        HandlerCase{"/member/list", builtin_index_page, hot_index},
        HandlerCase{"/qrcode", builtin_index_page, hot_index},
        HandlerCase{"/assets/dir", builtin_index_page, hot_index},
        HandlerCase{"/about", {200, "builtin:about.html", "text/html", immutable}, hot_index},
        HandlerCase{"/docs", {200, "builtin:docs/index.html", "text/html", immutable}, hot_index},
        // A missing asset gets the built-in index.html through the store.
        HandlerCase{"/assets/missing.js", builtin_index_page, builtin_index_page},
        // Only in the built-in bundle: served from it while hot is active.
        HandlerCase{"/assets/app.0123abcd.js", builtin_app, builtin_app},
        HandlerCase{"/assets\\app.0123abcd.js", builtin_app, builtin_app},
        HandlerCase{"/./assets/./app.0123abcd.js", builtin_app, builtin_app},
        HandlerCase{"/assets//app.0123abcd.js", builtin_app, builtin_app},
        HandlerCase{"/assets/new.11112222.js",
                    builtin_index_page,
                    {200, "hot:assets/new.11112222.js", "text/javascript", immutable}},
        HandlerCase{"/version.json",
                    {200, "builtin:version.json", "application/json", no_store},
                    {200, "hot:version.json", "application/json", no_store}},
        // The cache rule compares the extension case-sensitively.
        HandlerCase{"/version.JSON", builtin_index_page, builtin_index_page},
        HandlerCase{"/assets/style.0123abcd.css",
                    {200, "builtin:assets/style.0123abcd.css", "text/css", immutable},
                    {200, "builtin:assets/style.0123abcd.css", "text/css", immutable}},
        HandlerCase{"/manifest.webmanifest",
                    {200, "builtin:manifest.webmanifest", "application/manifest+json", immutable},
                    {200, "builtin:manifest.webmanifest", "application/manifest+json", immutable}},
        HandlerCase{"/assets/名 字.txt",
                    {200, "builtin:assets/名 字.txt", "text/plain", immutable},
                    {200, "builtin:assets/名 字.txt", "text/plain", immutable}},
        HandlerCase{
            "/assets/IMG.PNG", builtin_index_page, {200, "hot:assets/IMG.PNG", "image/png", immutable}},
        HandlerCase{
            "/LICENSE", builtin_index_page, {200, "hot:LICENSE", "application/octet-stream", immutable}},
        HandlerCase{"/data.unknownext",
                    builtin_index_page,
                    {200, "hot:data.unknownext", "application/octet-stream", immutable}},
        // Percent escapes are not decoded, so "%2e%2e" is a plain name.
        HandlerCase{"/assets/%2e%2e/x.js", builtin_index_page, builtin_index_page},
        // Refused before any lookup.
        HandlerCase{"/assets/../../secret.txt", bad_path, bad_path},
        HandlerCase{"/assets/..", bad_path, bad_path}, HandlerCase{"/..\\index.html", bad_path, bad_path},
        HandlerCase{"/C:/x", bad_path, bad_path}, HandlerCase{"/c:x", bad_path, bad_path},
        HandlerCase{"/./", bad_path, bad_path}, HandlerCase{"/.", bad_path, bad_path},
        HandlerCase{"/\\x", bad_path, bad_path}, HandlerCase{"/\\\\server\\share\\x", bad_path, bad_path}));

// With an empty BuiltinStore even the final fallback to index.html fails. The 404 body names the
// source searched and the normalised path with backslash separators, so /member/list is reported
// as member\list. With hot active, the hot folder is searched and reported, even for /.
TEST(HandleRequest404, OnlyWhenEvenTheBuiltinIndexIsMissing) {
  TempDir tmp;
  tmp.write("202612090000/version.json", "{}");  // a hot folder without index.html
  const BuiltinStore empty{std::span<const StoredEntry>{}};
  const FrontendState builtin_only("0", tmp.path(), empty, std::nullopt);
  const FrontendState with_hot("0", tmp.path(), empty,
                               ActiveBundle{"202612090000", tmp.path() / "202612090000"});

  // A 404 carries only this Content-Type header.
  const std::vector<std::pair<std::string, std::string>> plain{{"Content-Type", "text/plain; charset=utf-8"}};
  ::testing::internal::CaptureStdout();
  const auto a = handle_request(builtin_only, "/assets/x.js");
  const auto b = handle_request(with_hot, "/member/list");
  const auto c = handle_request(with_hot, "/");
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(a.status, 404);
  EXPECT_EQ(a.body_view(), "内置资源中找不到 assets\\x.js");
  EXPECT_EQ(a.headers, plain);
  EXPECT_EQ(b.status, 404);
  EXPECT_EQ(b.body_view(), "热更资源中找不到 member\\list");
  EXPECT_EQ(b.headers, plain);
  EXPECT_EQ(c.body_view(), "热更资源中找不到 index.html");
}

// The stored type contains CR LF, so it cannot serve as a header value. The handler answers 500
// and keeps a single header.
TEST(HandleRequest500, MimeThatIsNoHeaderValue) {
  const std::array entries{StoredEntry{"index.html", {"x", "text/html\r\nX-Evil: 1"}}};
  const BuiltinStore store(entries);
  const FrontendState state("0", "/unused", store, std::nullopt);
  ::testing::internal::CaptureStdout();
  const auto response = handle_request(state, "/");
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.headers.size(), 1u);
}

// An empty stored type is replaced by application/octet-stream, which appears as the first
// header's value.
TEST(HandleRequest, EmptyStoredTypeFallsBackToOctetStream) {
  const std::array entries{StoredEntry{"index.html", {"x", "text/html"}}, StoredEntry{"a.bin", {"a", ""}}};
  const BuiltinStore store(entries);
  const FrontendState state("0", "/unused", store, std::nullopt);
  const auto response = handle_request(state, "/a.bin");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.headers.front().second, "application/octet-stream");
}

// Requests on many threads while the active bundle is switched back and
// forth: every answer is one whole index.html of either bundle.
TEST(HandleRequest, ConcurrentRequestsDuringBundleSwitches) {
  HotBundle hot;
  // Not const, because set_active changes the active bundle while the handler threads read it.
  FrontendState state("202612080348", "/unused", embedded_bundle(), std::nullopt);
  const std::string builtin_body(embedded_bundle().find("index.html")->bytes);
  const std::string hot_body = expected_body("hot:index.html", hot);
  // Counts answers matching neither index; it is atomic because four threads increment it.
  std::atomic<int> bad{0};
  ::testing::internal::CaptureStdout();
  {
    // A jthread joins on destruction, so leaving this block waits for all readers before bad is
    // checked.
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
          const auto response = handle_request(state, "/member/list");
          if (response.body_view() != builtin_body && response.body_view() != hot_body) ++bad;
        }
      });
    }
    // The main thread alternates between hot (even i) and none (odd i) while the readers run.
    // /member/list falls back to the index of whichever bundle is active at that moment.
    for (int i = 0; i < 200; ++i) state.set_active(i % 2 ? std::nullopt : std::optional(hot.active()));
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(bad, 0);
}

// The built-in body is a string_view into the embedded bytes: the data pointers match, so nothing
// was copied.
TEST(HandleRequest, BuiltinBodiesAreViewsNotCopies) {
  const FrontendState state("0", "/unused", embedded_bundle(), std::nullopt);
  const auto response = handle_request(state, "/assets/app.0123abcd.js");
  ASSERT_TRUE(std::holds_alternative<std::string_view>(response.body));
  EXPECT_EQ(std::get<std::string_view>(response.body).data(),
            embedded_bundle().find("assets/app.0123abcd.js")->bytes.data());
}

// One log expectation: the path, whether hot is active, the value of TOLVANE_DESKTOP_LOG_REQUESTS,
// and the exact stdout text.
struct LogCase {
  const char* path;
  bool hot;
  const char* env;  // TOLVANE_DESKTOP_LOG_REQUESTS, nullptr: unset
  std::string log;
};

void PrintTo(const LogCase& c, std::ostream* os) {
  *os << c.path << (c.hot ? " hot" : " built-in");
}

class RequestLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(RequestLog, WritesTheExpectedLines) {
  const auto& c = GetParam();
  HotBundle hot;
  const FrontendState state("202612080348", "/unused", embedded_bundle(),
                            c.hot ? std::optional(hot.active()) : std::nullopt);
  // Set after the state is built and before capture starts; the destructor unsets the variable
  // when the test ends.
  LogRequestsEnv env(c.env);
  ::testing::internal::CaptureStdout();
  // The response is discarded, and only the printed log is checked.
  handle_request(state, c.path);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.log) << c.path;
}

// Serving index.html is logged even when the variable is unset. Other requests log their
// normalised path only for the values 0, empty or yes here; unset or \xff prints nothing. A path
// refused with 400 prints nothing even when the variable is set.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestLog,
    ::testing::Values(LogCase{"/", false, nullptr, "[frontend] 提供 index.html（来源：内置）\n"},
                      LogCase{"", false, "1", "[frontend] 提供 index.html（来源：内置）\n"},
                      LogCase{"/index.html", true, nullptr, "[frontend] 提供 index.html（来源：热更）\n"},
                      LogCase{"/member/list", false, nullptr, ""},
                      LogCase{"/member/list", true, "0", "[frontend] 请求 member\\list\n"},
                      LogCase{"/assets/app.0123abcd.js", false, "",
                              "[frontend] 请求 assets\\app.0123abcd.js\n"},
                      LogCase{"/./assets\\x.js", false, "yes", "[frontend] 请求 assets\\x.js\n"},
                      LogCase{"/member/list", false, "\xff", ""},
                      LogCase{"/assets/../x.js", false, "1", ""}));

}  // namespace
}  // namespace tolvane
