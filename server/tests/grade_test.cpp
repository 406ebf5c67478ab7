// Member grades: the form's rules on the service, linked items per store,
// the detail the form fills from, deletion rules, and that the deal pricing
// discounts by what the form saved.
#include <gtest/gtest.h>

#include "deal_fixture.h"

namespace tolvane::testing {
namespace {

// `save` posts the grade form. `find` scans the grade list for a name and returns null when the
// name is absent.
class GradeTest : public DealFixture {
 protected:
  Envelope save(const nlohmann::json& grade) const {
    return server.post("/api/store/member/grade/form", grade, token);
  }
  nlohmann::json find(const std::string& name) const {
    Envelope list = server.post("/api/store/member/grade/list", nlohmann::json::object(), token);
    for (const nlohmann::json& g : list.data)
      if (g["name"] == name) return g;
    return nullptr;
  }
};

TEST_F(GradeTest, FormRulesAreCheckedByTheService) {
  // A form the service accepts; each case overwrites a single field with its patch to trigger one
  // message.
  nlohmann::json good = {{"name", "白金"}, {"has_discount", 1}, {"discount", "9.5"}, {"remark", "年卡"}};
  struct Case {
    std::string name;
    nlohmann::json patch;
    std::string msg;
  };
  for (const Case& c : std::vector<Case>{
           {"no name", {{"name", " "}}, "请输入等级名称"},
           {"long name", {{"name", "一二三四五六七八九十一"}}, "等级名称最多 10 个字"},
           {"long remark", {{"remark", "一二三四五六七八九十一"}}, "备注最多 10 个字"},
           {"empty discount", {{"discount", ""}}, "请输入等级折扣"},
           {"ten", {{"discount", "10"}}, "等级折扣应为 0.1 到 9.9 折，最多一位小数"},
           {"zero", {{"discount", 0}}, "等级折扣应为 0.1 到 9.9 折，最多一位小数"},
           {"two decimals", {{"discount", "9.55"}}, "等级折扣应为 0.1 到 9.9 折，最多一位小数"},
           {"words", {{"discount", "九折"}}, "等级折扣应为 0.1 到 9.9 折，最多一位小数"},
           {"other store's item", {{"item_limit", 1}, {"product_ids", {999999}}}, "所选折扣项目不存在"},
           {"unknown grade", {{"id", 999999}}, "会员等级不存在"},
       }) {
    SCOPED_TRACE(c.name);
    nlohmann::json body = good;
    body.update(c.patch);
    EXPECT_EQ(save(body).msg, c.msg);
  }
  // None of the rejected forms stored a grade.
  EXPECT_TRUE(find("白金").is_null());

  struct Saved {
    nlohmann::json discount;
    std::int64_t percent;
  };
  // The fold discount is stored as a percent: "9.5" → 95, 8 → 80, 0.1 → 1, and "9.90" → 99 even
  // though "9.55" is refused. With no id, each save adds a new row, so the newest one is read.
  for (const Saved& s : std::vector<Saved>{{"9.5", 95}, {8, 80}, {0.1, 1}, {"9.90", 99}}) {
    nlohmann::json body = good;
    body["discount"] = s.discount;
    ASSERT_EQ(save(body).code, 0) << s.discount;
    EXPECT_EQ(db.integer("SELECT discount FROM member_grade WHERE name = '白金' ORDER BY id DESC LIMIT 1"),
              s.percent);
  }
  // Without a discount the field's content does not matter.
  ASSERT_EQ(save({{"name", "无折扣级"}, {"has_discount", 0}, {"discount", ""}}).code, 0);
  // Saved with an empty discount because `has_discount` is 0; it comes back unchanged and with no
  // item limit.
  nlohmann::json plain = find("无折扣级");
  EXPECT_EQ(plain["has_discount"], 0);
  EXPECT_EQ(plain["discount"], "");
  EXPECT_EQ(plain["item_limit"], 0);
}

TEST_F(GradeTest, LinkedItemsAreWhatTheDealDiscounts) {
  ASSERT_EQ(save({{"name", "洗护8折"},
                  {"has_discount", 1},
                  {"discount", "8"},
                  {"fast_consume_discount", 1},
                  {"item_limit", 1},
                  {"product_ids", {goods, service}}})
                .code,
            0);
  nlohmann::json row = find("洗护8折");
  EXPECT_EQ(row["discount"], "8");
  EXPECT_EQ(row["fast_consume_discount"], 1);
  EXPECT_EQ(row["item_limit"], 1);
  EXPECT_EQ(row["members_count"], 0);
  std::int64_t id = row["id"];
  // The detail splits the linked ids by product type: the service appears under `link_service_ids`
  // and the goods under `link_product_ids`.
  Envelope detail = server.post("/api/store/member/grade/detail", {{"id", id}}, token);
  ASSERT_EQ(detail.code, 0) << detail.msg;
  EXPECT_EQ(detail.data["link_service_ids"],
            nlohmann::json::parse(fmt::format(R"([{{"product_id":{},"name":"测试剪发"}}])", service)));
  EXPECT_EQ(detail.data["link_product_ids"][0]["product_id"], goods);

  // Only the service stays linked: the goods' member price aside, the grade
  // now discounts the service line alone.
  ASSERT_EQ(save({{"id", id},
                  {"name", "洗护8折"},
                  {"has_discount", 1},
                  {"discount", "8"},
                  {"item_limit", 1},
                  {"product_ids", {service}}})
                .code,
            0);
  // The grade is given to the fixture's member straight in the database, so both the deal and
  // `members_count` see it.
  db.exec(fmt::format("UPDATE members SET grade_id = {} WHERE id = {}", id, member));
  // The scarce item costs 20.00, has no member price and is not linked, so it gets neither the
  // member price nor the grade.
  Envelope priced = deal({{"member", member_ref("30.00")},
                          {"products", {line(service, 1), line(scarce, 1)}},
                          {"submit", false}});
  ASSERT_EQ(priced.code, 0) << priced.msg;
  EXPECT_EQ(priced.data["grade_discount_price"], "10.00");  // 20 % of the 50.00 service only
  EXPECT_EQ(find("洗护8折")["members_count"], 1);

  // All items: the links go, and both lines are discounted.
  ASSERT_EQ(save({{"id", id},
                  {"name", "洗护8折"},
                  {"has_discount", 1},
                  {"discount", "8"},
                  {"item_limit", 0},
                  {"product_ids", {service}}})
                .code,
            0);
  // Setting `item_limit` to 0 removes the links even though `product_ids` is still sent. Both
  // lines are then discounted: 20 % of 5000 + 2000 is 1400.
  EXPECT_EQ(db.integer(fmt::format("SELECT COUNT(*) FROM member_grade_items WHERE grade_id = {}", id)), 0);
  priced = deal({{"member", member_ref("30.00")},
                 {"products", {line(service, 1), line(scarce, 1)}},
                 {"submit", false}});
  EXPECT_EQ(priced.data["grade_discount_price"], "14.00");
}

TEST_F(GradeTest, AGradeInUseIsNotDeleted) {
  ASSERT_EQ(save({{"name", "待删"}, {"has_discount", 0}}).code, 0);
  std::int64_t id = find("待删")["id"];
  db.exec(fmt::format("UPDATE members SET grade_id = {} WHERE id = {}", id, member));
  // While the fixture's member holds the grade, deletion is refused with a message that gives the
  // member count.
  Envelope held = server.post("/api/store/member/grade/destroy", {{"id", id}}, token);
  EXPECT_EQ(held.msg, "该等级下还有 1 位会员，请先调整他们的等级");

  db.exec(fmt::format("UPDATE members SET grade_id = NULL WHERE id = {}", member));
  // A type 3 card tied to the grade also blocks deletion once no member holds it.
  Envelope card = server.post(
      "/api/store/card/form",
      {{"type", 3}, {"name", "储值"}, {"charge_money", "100"}, {"grade_id", id}, {"price", "100"}}, token);
  ASSERT_EQ(card.code, 0) << card.msg;
  EXPECT_EQ(server.post("/api/store/member/grade/destroy", {{"id", id}}, token).msg,
            "该等级已被储值卡项使用，不能删除");

  ASSERT_EQ(server.post("/api/store/card/destroy", {{"id", card.data["id"]}}, token).code, 0);
  EXPECT_EQ(server.post("/api/store/member/grade/destroy", {{"id", id}}, token).code, 0);
  EXPECT_TRUE(find("待删").is_null());
  // A second delete no longer finds the grade and answers with code 404.
  EXPECT_EQ(server.post("/api/store/member/grade/destroy", {{"id", id}}, token).code, 404);
}

}  // namespace
}  // namespace tolvane::testing
