// Permission keys on the service: routes refuse callers without their key
// whatever the page hides, and members' mobiles stay masked without
// `member:phone`, in answers and in search.
#include <gtest/gtest.h>

#include "support/server_process.h"
#include "upload_client.h"

namespace tolvane::testing {
namespace {

class PermissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = sign_in(server, kOwnerMobile, kDemoPassword);
    cashier = sign_in(server, kCashierMobile, kDemoPassword);
    ASSERT_FALSE(owner.empty());
    ASSERT_FALSE(cashier.empty());
    ASSERT_EQ(
        server.post("/api/store/member/form", {{"name", "周敏"}, {"mobile", kMemberMobile}}, owner).code, 0);
    member = db.integer("SELECT id FROM members WHERE mobile = ?", {kMemberMobile});
  }

  void grant_cashier(const std::string& key) const {
    db.exec("INSERT INTO user_permissions (user_id, permission) SELECT id, ? FROM users WHERE mobile = ?",
            {key, kCashierMobile});
  }
  Envelope detail(const std::string& token) const {
    return server.post("/api/store/member/detail", {{"id", member}}, token);
  }
  Envelope search(const std::string& words, const std::string& token) const {
    return server.post("/api/store/member/list", {{"words", words}}, token);
  }

  static constexpr const char* kMemberMobile = "13955556666";
  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
  DbPeek db{dir.path() / "store.db"};
  std::string owner;
  std::string cashier;
  std::int64_t member = 0;
};

TEST_F(PermissionTest, RoutesNeedTheirKey) {
  std::int64_t product =
      server.post("/api/store/product/form", {{"type", 1}, {"name", "护手霜"}, {"price", "9.90"}}, owner)
          .data.value("id", 0);
  std::int64_t category =
      server.post("/api/store/product/category/form", {{"name", "护理"}}, owner).data.value("id", 0);
  std::int64_t unit =
      server.post("/api/store/product/unit/form", {{"name", "支"}}, owner).data.value("id", 0);
  ASSERT_GT(product * category * unit, 0);

  // Each row runs as the cashier first, then as the owner ("*"): a refused
  // call must leave nothing behind, or the owner's same call would fail.
  struct Case {
    std::string path;
    nlohmann::json body;
    bool cashier_allowed;  // the cashier holds member:list but no member:detail / product keys
  };
  for (const Case& c : std::vector<Case>{
           {"member/list", {}, true},
           {"member/detail", {{"id", member}}, true},
           {"member/grade/list", {{"base", true}}, true},
           {"member/form", {{"id", member}, {"name", "周敏改"}, {"mobile", kMemberMobile}}, false},
           {"member/destroy", {{"id", member}}, false},
           {"member/restore", {{"id", member}}, false},
           {"product/list", {}, true},
           {"product/detail", {{"id", product}}, true},
           {"product/category/list", {}, true},
           {"product/unit/list", {}, true},
           {"product/form", {{"id", product}, {"type", 1}, {"name", "护手霜二"}, {"price", "8.80"}}, false},
           {"product/form", {{"type", 1}, {"name", "唇膏"}, {"price", "5.00"}}, false},
           {"product/destroy", {{"id", product}}, false},
           {"product/category/form", {{"id", category}, {"name", "护理二"}}, false},
           {"product/category/destroy", {{"id", category}}, false},
           {"product/unit/form", {{"id", unit}, {"name", "根"}}, false},
           {"product/unit/destroy", {{"id", unit}}, false},
       }) {
    SCOPED_TRACE(c.path + " " + c.body.dump());
    Envelope as_cashier = server.post("/api/store/" + c.path, c.body, cashier);
    if (c.cashier_allowed) {
      EXPECT_EQ(as_cashier.code, 0) << as_cashier.msg;
    } else {
      EXPECT_EQ(as_cashier.code, 403);
      EXPECT_EQ(as_cashier.msg, "没有操作权限");
    }
    Envelope as_owner = server.post("/api/store/" + c.path, c.body, owner);
    EXPECT_EQ(as_owner.code, 0) << as_owner.msg;
  }

  // The cashier registers a customer at the counter, but editing one stays
  // with member:detail (the row above).
  Envelope registered =
      server.post("/api/store/member/form", {{"name", "新会员"}, {"mobile", "13955557777"}}, cashier);
  EXPECT_EQ(registered.code, 0) << registered.msg;
  // The answer names the new member, whom the counter then sells to.
  EXPECT_EQ(registered.data.value("id", std::int64_t{0}),
            db.integer("SELECT id FROM members WHERE mobile = '13955557777'"));

  // The import is refused before its file is read; the owner gets as far as
  // judging the file.
  Envelope import = post_file(server, "/api/store/member/import", "not a workbook", "m.xlsx", cashier);
  EXPECT_EQ(import.code, 403);
  EXPECT_EQ(import.msg, "没有操作权限");
  EXPECT_EQ(post_file(server, "/api/store/member/import", "not a workbook", "m.xlsx", owner).code, 400);
  // Signing in is still checked first.
  EXPECT_EQ(server.post("/api/store/member/destroy", {{"id", member}}).code, 401);

  // A key granted later works at once, by its own name rather than "*".
  grant_cashier("product:category");
  EXPECT_EQ(server.post("/api/store/product/unit/form", {{"name", "试用装"}}, cashier).code, 0);
  EXPECT_EQ(
      server.post("/api/store/product/form", {{"type", 1}, {"name", "眼霜"}, {"price", "1.00"}}, cashier)
          .code,
      403);
}

TEST_F(PermissionTest, MobilesAreMaskedWithoutMemberPhone) {
  EXPECT_EQ(detail(owner).data["mobile"], kMemberMobile);
  EXPECT_EQ(detail(cashier).data["mobile"], "****");
  Envelope listed = search("周敏", cashier);
  ASSERT_EQ(listed.data["list"].size(), 1u);
  EXPECT_EQ(listed.data["list"][0]["mobile"], "****");
  EXPECT_EQ(search("周敏", owner).data["list"][0]["mobile"], kMemberMobile);

  // Digits would otherwise reveal the masked number one guess at a time.
  for (const std::string words : {"13955556666", "1395555", "6666"}) {
    SCOPED_TRACE(words);
    EXPECT_EQ(search(words, owner).data["total"], 1);
    EXPECT_EQ(search(words, cashier).data["total"], 0);
  }

  // No number stays empty, so the page can say the member has none.
  db.exec("UPDATE members SET mobile = '' WHERE id = ?", {std::to_string(member)});
  EXPECT_EQ(detail(cashier).data["mobile"], "");
  db.exec("UPDATE members SET mobile = ? WHERE id = ?", {kMemberMobile, std::to_string(member)});

  grant_cashier("member:phone");
  EXPECT_EQ(detail(cashier).data["mobile"], kMemberMobile);
  EXPECT_EQ(search("6666", cashier).data["total"], 1);
}

TEST_F(PermissionTest, EditingWithAMaskedMobileKeepsTheNumber) {
  grant_cashier("member:detail");
  nlohmann::json shown = detail(cashier).data;
  ASSERT_EQ(shown["mobile"], "****");
  shown["name"] = "周敏改";
  Envelope saved = server.post("/api/store/member/form", shown, cashier);
  ASSERT_EQ(saved.code, 0) << saved.msg;
  EXPECT_EQ(db.text("SELECT name || ' ' || mobile FROM members WHERE id = ?", {std::to_string(member)}),
            std::string("周敏改 ") + kMemberMobile);
  // A real new number is still taken as sent.
  shown["mobile"] = "13955558888";
  ASSERT_EQ(server.post("/api/store/member/form", shown, cashier).code, 0);
  EXPECT_EQ(db.text("SELECT mobile FROM members WHERE id = ?", {std::to_string(member)}), "13955558888");
}

TEST_F(PermissionTest, CounterBooksOnlyWithTradeOrderAndMasksTheMembersMobile) {
  std::int64_t service =
      server.post("/api/store/product/form", {{"type", 2}, {"name", "修眉"}, {"price", "30.00"}}, owner)
          .data.value("id", 0);
  ASSERT_GT(service, 0);
  auto deal = [&](bool submit) {
    return nlohmann::json{
        {"member", {{"id", member}, {"name", "周敏"}, {"mobile", "****"}, {"balance", "0.00"}}},
        {"payment", {{"id", 1}, {"name", "现金"}}},
        {"products",
         {{{"id", service},
           {"price", "30.00"},
           {"number", 1},
           {"staffs", nlohmann::json::array()},
           {"is_custom_price", false}}}},
        {"submit", submit},
        {"use_integral", 0},
        {"coupon_id", 0},
        {"change_give", 0}};
  };
  Envelope preview = server.post("/api/store/deal/normal", deal(false), cashier);
  ASSERT_EQ(preview.code, 0) << preview.msg;
  EXPECT_EQ(preview.data["member"]["mobile"], "****");
  EXPECT_EQ(server.post("/api/store/deal/normal", deal(false), owner).data["member"]["mobile"],
            kMemberMobile);

  db.exec(
      "DELETE FROM user_permissions WHERE permission = 'trade:order' AND user_id = "
      "(SELECT id FROM users WHERE mobile = ?)",
      {kCashierMobile});
  Envelope refused = server.post("/api/store/deal/normal", deal(true), cashier);
  EXPECT_EQ(refused.code, 403);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM orders"), 0);
  grant_cashier("trade:order");
  Envelope booked = server.post("/api/store/deal/normal", deal(true), cashier);
  ASSERT_EQ(booked.code, 0) << booked.msg;
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM orders"), 1);
}

}  // namespace
}  // namespace tolvane::testing
