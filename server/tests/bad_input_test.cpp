// Whatever a client sends, the answer is a clean envelope and the service
// keeps running.
#include <gtest/gtest.h>
#include <httplib.h>

#include "support/server_process.h"

namespace tolvane::testing {
namespace {

// A fresh folder and server for each test; dir is declared first because server reads its path.
class BadInputTest : public ::testing::Test {
 protected:
  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
};

TEST_F(BadInputTest, MalformedRequestsAnswerAnEnvelopeError) {
  std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
  struct Case {
    std::string name, path, body;
    int code;
    std::string msg;
  };
  // A body just over two megabytes, expected to be answered 413 inside the envelope.
  std::string huge = "{\"mobile\":\"" + std::string(2 * 1024 * 1024, 'x') + "\"}";
  // post_raw sends the bytes unchanged, so broken JSON reaches the server. Every case expects HTTP
  // 200 with the error in code and msg.
  for (const Case& c : std::vector<Case>{
           {"malformed", "/api/store/auth/login", "{\"mobile\":", 400, "请求内容不是有效的 JSON"},
           {"not an object", "/api/store/auth/login", "[1,2]", 400, "请求内容必须是 JSON 对象"},
           {"wrong type", "/api/store/auth/login", R"({"mobile":13800000000,"password":"x"})", 400,
            "参数 mobile 格式错误，应为文本"},
           {"missing field", "/api/store/auth/login", R"({"mobile":"13800000000"})", 400,
            "缺少参数 password"},
           {"id as text", "/api/store/account/switch-store", R"({"store_id":"2"})", 400,
            "参数 store_id 格式错误，应为整数"},
           {"fractional id", "/api/store/account/switch-store", R"({"store_id":2.5})", 400,
            "参数 store_id 格式错误，应为整数"},
           {"huge body", "/api/store/auth/login", huge, 413, "请求内容过大"},
           {"unknown path", "/api/store/nothing-here", "{}", 404, "接口不存在"},
           {"GET-only path", "/api/captcha/get", "{}", 405, "接口不支持 POST 请求"},
       }) {
    SCOPED_TRACE(c.name);
    Envelope reply = server.post_raw(c.path, c.body, token);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.code, c.code);
    EXPECT_EQ(reply.msg, c.msg);
  }
  // A GET to an unknown path also answers 404 inside the envelope.
  Envelope unknown_get = server.get("/api/unknown");
  EXPECT_EQ(unknown_get.code, 404);
  // Still serving after all of it.
  EXPECT_EQ(server.post("/api/store/auth/info", {}, token).code, 0);
}

// The desktop origin and the server's own address are echoed back; any other origin gets an empty
// Allow-Origin.
TEST_F(BadInputTest, CorsAllowsOnlyTheDesktopAndOwnOrigins) {
  std::string own = "http://127.0.0.1:" + std::to_string(server.port());
  for (const auto& [origin, allowed] : std::vector<std::pair<std::string, bool>>{
           {"app://localhost", true}, {own, true}, {"http://evil.example", false}}) {
    SCOPED_TRACE(origin);
    auto preflight = server.http().Options(
        "/api/store/auth/info", {{"Origin", origin},
                                 {"Access-Control-Request-Method", "POST"},
                                 {"Access-Control-Request-Headers", "authorization,content-type"}});
    ASSERT_TRUE(preflight);
    // The preflight answers 204 for every origin, allowed or not; only the headers differ.
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), allowed ? origin : "");
    if (allowed) {
      EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Authorization"),
                std::string::npos);
    }
    // The real POST carries or withholds the header the same way; its envelope is not checked.
    auto answer = server.http().Post("/api/store/auth/info", {{"Origin", origin}}, "{}", "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), allowed ? origin : "");
  }
}

}  // namespace
}  // namespace tolvane::testing
