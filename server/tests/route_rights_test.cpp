// Every route of the service with the right it needs: the list below is the
// review. A route added without its line here fails the first test; every
// keyed route refuses a signed-in user without the key, and every signed-in
// route refuses a caller without a token.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "db/sqlite_database.h"
#include "http/router.h"
#include "modules/module.h"
#include "modules/sms/sms_gateway.h"
#include "support/server_process.h"

namespace tolvane::testing {
namespace {

// Labels for the two rights that are not permission keys; a real key is written as itself.
constexpr const char* kPublic = "public";
constexpr const char* kSignedIn = "signed in";

struct RouteRight {
  std::string method;
  std::string path;
  std::string right;  // kPublic, kSignedIn or the permission key
};

// A function-local static, built once on first use and shared by both tests.
const std::vector<RouteRight>& route_rights() {
  static const std::vector<RouteRight> rights = {
      {"GET", "/api/captcha/get", kPublic},
      {"GET", "/api/common/config", kSignedIn},
      {"GET", "/api/common/contact-qrcode.png", kPublic},
      {"GET", "/api/common/industry", kPublic},
      {"GET", "/api/store/member/import/template", kSignedIn},
      {"GET", "/api/store/menu/list", kSignedIn},
      {"GET", "/api/store/menu/permission/keys", kSignedIn},
      {"GET", "/api/verify/code", kPublic},
      {"GET", "/desktop/", kPublic},
      {"GET", "/qrcode", kPublic},
      {"GET", "/uploads/", kPublic},
      {"POST", "/api/store/account/brand-stores", kSignedIn},
      {"POST", "/api/store/account/switch-store", kSignedIn},
      {"POST", "/api/store/auth/info", kSignedIn},
      {"POST", "/api/store/auth/login", kPublic},
      {"POST", "/api/store/auth/logout", kSignedIn},
      {"POST", "/api/store/auth/register", kPublic},
      {"POST", "/api/store/auth/reset-password", kPublic},
      {"POST", "/api/store/card/destroy", kSignedIn},
      {"POST", "/api/store/card/form", kSignedIn},
      {"POST", "/api/store/card/list", kSignedIn},
      {"POST", "/api/store/contact", kSignedIn},
      // Pricing is open to the counter; booking checks trade:order inside.
      {"POST", "/api/store/deal/normal", kSignedIn},
      {"POST", "/api/store/deal/fastConsume", kSignedIn},
      // Likewise a card sale books only with trade:open-card.
      {"POST", "/api/store/deal/applyCard", kSignedIn},
      // The member profile's points exchange opens from the member list.
      {"POST", "/api/store/deal/exchangeIntegral", "member:list"},
      // Redemption books only with trade:usecard, checked inside.
      {"POST", "/api/store/deal/useCard", kSignedIn},
      {"POST", "/api/store/marketing/coupon/delete", "marketing:coupon"},
      {"POST", "/api/store/marketing/coupon/list", "marketing:coupon"},
      {"POST", "/api/store/marketing/coupon/members", "marketing:coupon"},
      {"POST", "/api/store/marketing/coupon/qrcode", "marketing:coupon"},
      // By template it needs marketing:coupon, by member (the member
      // profile) member:list; both are checked inside.
      {"POST", "/api/store/marketing/coupon/records", kSignedIn},
      {"POST", "/api/store/marketing/coupon/save", "marketing:coupon"},
      {"POST", "/api/store/marketing/coupon/send", "marketing:coupon"},
      {"POST", "/api/store/marketing/coupon/stats", "marketing:coupon"},
      {"POST", "/api/store/marketing/coupon/switchDetail", "marketing:coupon"},
      {"POST", "/api/store/marketing/coupon/switchForm", "marketing:coupon"},
      {"POST", "/api/store/marketing/coupon/toggle", "marketing:coupon"},
      {"POST", "/api/store/member/destroy", "member:detail"},
      {"POST", "/api/store/member/detail", "member:list"},
      // Registering is also the cashier's at the counter; editing checks
      // member:detail inside.
      {"POST", "/api/store/member/form", kSignedIn},
      {"POST", "/api/store/member/card/list", kSignedIn},
      {"POST", "/api/store/member/grade/destroy", "member:list"},
      {"POST", "/api/store/member/grade/detail", "member:list"},
      {"POST", "/api/store/member/grade/form", "member:list"},
      {"POST", "/api/store/member/grade/list", kSignedIn},
      {"POST", "/api/store/member/import", "member:detail"},
      {"POST", "/api/store/member/list", "member:list"},
      {"POST", "/api/store/member/restore", "member:detail"},
      {"POST", "/api/store/member/qrcode", "member:list"},
      {"POST", "/api/store/member/avatar", "member:list"},
      {"POST", "/api/store/member/note/list", "member:list"},
      {"POST", "/api/store/member/note/form", "member:list"},
      {"POST", "/api/store/member/note/destroy", "member:list"},
      {"POST", "/api/store/member/integral-record", "member:list"},
      // Adding and deducting each have their key, checked inside.
      {"POST", "/api/store/member/adjust-integral", kSignedIn},
      {"POST", "/api/store/member/revoke-integral", "member:integral-revoke"},
      {"POST", "/api/store/order/destroy", kSignedIn},
      {"POST", "/api/store/order/detail", kSignedIn},
      {"POST", "/api/store/order/list", kSignedIn},
      {"POST", "/api/store/order/print", kSignedIn},
      {"POST", "/api/store/order/refund", "order:refund"},
      {"POST", "/api/store/product/category/destroy", "product:category"},
      {"POST", "/api/store/product/category/form", "product:category"},
      {"POST", "/api/store/product/category/list", kSignedIn},
      {"POST", "/api/store/product/destroy", "product:form"},
      {"POST", "/api/store/product/detail", kSignedIn},
      {"POST", "/api/store/product/form", "product:form"},
      {"POST", "/api/store/product/list", kSignedIn},
      {"POST", "/api/store/product/unit/destroy", "product:category"},
      {"POST", "/api/store/product/unit/form", "product:category"},
      {"POST", "/api/store/product/unit/list", kSignedIn},
      {"POST", "/api/store/stock/list", kSignedIn},
      {"POST", "/api/store/stock/detail", kSignedIn},
      {"POST", "/api/store/stock/inbound", "stock:in"},
      {"POST", "/api/store/stock/outbound", "stock:out"},
      {"POST", "/api/store/stock/history", kSignedIn},
      {"POST", "/api/store/setting/integral/detail", kSignedIn},
      {"POST", "/api/store/setting/integral/form", "marketing:integral"},
      {"POST", "/api/store/setting/printer/config", kSignedIn},
      {"POST", "/api/store/setting/printer/config-form", "setting:printer"},
      {"POST", "/api/store/setting/printer/detail", "setting:printer"},
      {"POST", "/api/store/setting/printer/form", "setting:printer"},
      // The store's home, settings and appointments.
      {"GET", "/api/store/notification/list", kSignedIn},
      {"GET", "/api/store/notification/unread", kSignedIn},
      {"POST", "/api/store/notification/read", kSignedIn},
      {"POST", "/api/store/dashboard/webIndex", kSignedIn},
      {"POST", "/api/store/bulletin", kSignedIn},
      {"POST", "/api/store/detail", kSignedIn},
      {"POST", "/api/store/form", "setting:index"},
      {"GET", "/api/store/setting/sms/record", "setting:sms"},
      {"POST", "/api/store/setting/sms/detail", "setting:sms"},
      {"POST", "/api/store/setting/sms/form", "setting:sms"},
      {"POST", "/api/store/sms-order/order", "setting:sms"},
      {"POST", "/api/store/sms-order/packages", "setting:sms"},
      // The default payment page and the provider's signed payment reports.
      {"GET", "/pay", kPublic},
      {"POST", "/api/pay/notify", kPublic},
      {"POST", "/api/store/appointment/config/detail", kSignedIn},
      {"POST", "/api/store/appointment/config/form", "appointment:config"},
      {"POST", "/api/store/appointment/form", "appointment:form"},
      {"POST", "/api/store/appointment/list", kSignedIn},
      {"POST", "/api/store/appointment/detail", kSignedIn},
      {"POST", "/api/store/appointment/setStatus", kSignedIn},
      {"POST", "/api/store/appointment/setTime", kSignedIn},
      {"POST", "/api/store/appointment/destroy", kSignedIn},
      {"POST", "/api/store/upload", kSignedIn},
      {"POST", "/api/store/staff/list", kSignedIn},
      {"POST", "/api/store/staff/detail", "staff:form"},
      {"POST", "/api/store/staff/form", "staff:form"},
      {"POST", "/api/store/staff/destroy", "staff:form"},
      {"GET", "/api/store/staff/qrcode", "staff:form"},
      {"POST", "/api/store/staff/permission", "staff:form"},
      {"POST", "/api/store/job/list", kSignedIn},
      {"POST", "/api/store/commission/configured", "setting:commission"},
      {"POST", "/api/store/commission/configurable", "setting:commission"},
      {"POST", "/api/store/commission/detail", "setting:commission"},
      {"POST", "/api/store/commission/form", "setting:commission"},
      {"POST", "/api/store/commission/appointForm", "setting:commission"},
      // The counters ask these while crediting staff.
      {"POST", "/api/store/commission/appointDetail", kSignedIn},
      {"POST", "/api/store/commission/calc", kSignedIn},
      {"POST", "/api/store/commission/openCard", kSignedIn},
      {"POST", "/api/store/job/form", "staff:job"},
      {"POST", "/api/store/job/destroy", "staff:job"},
  };
  return rights;
}

// One line per route and right serves both as the key the lists are compared by and as the trace
// label.
std::string describe(const RouteRight& r) {
  return r.method + " " + r.path + " " + r.right;
}

// Registers every module on an in-process router over a fresh SQLite file; no server process is
// started.
TEST(RouteRightsListTest, EveryRegisteredRouteIsListedWithItsRight) {
  TempDir dir;
  auto db = db::SqliteDatabase::open((dir.path() / "routes.db").string());
  ASSERT_TRUE(db) << db.error();
  auth::Sessions sessions(**db, 1000);
  sms::OutboxSmsGateway sms(**db);
  core::Settings settings;
  modules::Services services{**db, sessions, sms, settings};
  http::Router router;
  modules::register_all_modules(router, services);

  std::vector<std::string> registered;
  // A permission key takes precedence; otherwise the route's access decides between public and
  // signed in.
  for (const http::RouteInfo& route : router.routes()) {
    std::string right = !route.permission.empty()               ? route.permission
                        : route.access == http::Access::kPublic ? kPublic
                                                                : kSignedIn;
    registered.push_back(describe({route.method, route.path, right}));
  }
  std::vector<std::string> listed;
  for (const RouteRight& r : route_rights()) listed.push_back(describe(r));
  // `set_difference` needs sorted ranges. A route whose right differs from its listed one shows up
  // in both differences.
  std::ranges::sort(registered);
  std::ranges::sort(listed);
  std::vector<std::string> unlisted, gone;
  std::ranges::set_difference(registered, listed, std::back_inserter(unlisted));
  std::ranges::set_difference(listed, registered, std::back_inserter(gone));
  EXPECT_TRUE(unlisted.empty()) << "registered but not listed: " << ::testing::PrintToString(unlisted);
  EXPECT_TRUE(gone.empty()) << "listed but not registered: " << ::testing::PrintToString(gone);
  // Keys come from the one table the page reads too; a slip is caught at start.
  EXPECT_THROW(router.post("/api/x", http::Permission{"marketing:integrals"},
                           [](http::RequestContext&) -> http::ApiResult { return nullptr; }),
               std::logic_error);
}

class RouteRightsTest : public ::testing::Test {
 protected:
  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
  DbPeek db{dir.path() / "store.db"};
};

TEST_F(RouteRightsTest, EachRouteRefusesACallerWithoutItsRight) {
  // The cashier signs in before its permission rows are deleted, so the token stays valid while
  // every key is gone; a 403 shows that rights are checked on each request.
  std::string keyless = sign_in(server, kCashierMobile, kDemoPassword);
  ASSERT_FALSE(keyless.empty());
  db.exec("DELETE FROM user_permissions WHERE user_id = (SELECT id FROM users WHERE mobile = ?)",
          {kCashierMobile});

  for (const RouteRight& r : route_rights()) {
    if (r.right == kPublic) continue;
    SCOPED_TRACE(describe(r));
    // Prefix routes are all public; every other path is called as it stands.
    bool keyed = r.right != kSignedIn;
    std::string token = keyed ? keyless : std::string();
    // Every call sends an empty body, so the right must be refused before the body is read.
    Envelope answer = r.method == "GET" ? server.get(r.path, token) : server.post(r.path, {}, token);
    EXPECT_EQ(answer.code, keyed ? 403 : 401) << answer.msg;
    if (keyed) {
      EXPECT_EQ(answer.msg, "没有操作权限");
    }
  }
}

}  // namespace
}  // namespace tolvane::testing
