// Card templates: the form's rules per kind, the list rows the page reads,
// no edit after creation and deletion.
#include <gtest/gtest.h>

#include "deal_fixture.h"

namespace tolvane::testing {
namespace {

// Runs against the server, token, database peek and `service` item it inherits from `DealFixture`;
// `add_product` also comes from there.
class CardTemplateTest : public DealFixture {
 protected:
  // Posts the body as given to the form route. Creation and the refused edit both go through here;
  // nothing sets an id except the "edit" case.
  Envelope save(const nlohmann::json& card) const { return server.post("/api/store/card/form", card, token); }
  // Lists the first page of up to 20 rows. Type 0 lists every kind: the second test gets a total
  // of 3 across kinds 1, 3 and 4. A non-empty `keywords` also filters by name.
  Envelope list(std::int64_t type, const std::string& keywords = {}) const {
    return server.post("/api/store/card/list",
                       {{"type", type}, {"page", 1}, {"pageSize", 20}, {"keywords", keywords}}, token);
  }
  // Builds one `products` entry. `number_type` 1 counts uses, so `number` must be at least 1. The
  // time card passes `number_type` 2 with `number` 0. The name "x" does not appear in the list,
  // which shows the item's own name instead.
  nlohmann::json uses(std::int64_t product, std::int64_t number, int number_type = 1) const {
    return {{"product_id", product}, {"name", "x"}, {"number", number}, {"number_type", number_type}};
  }
};

// Each case copies a valid card of one kind, overwrites one or two fields and expects that exact
// refusal message. After all of them, the list is empty and the four base cards save.
TEST_F(CardTemplateTest, FormRulesPerKind) {
  // A counted card needs `valid_type`. Switching it to 2 without `valid_days` is refused (the
  // "days without number" case).
  nlohmann::json count = {{"type", 1},
                          {"name", "剪发10次"},
                          {"products", {uses(service, 10)}},
                          {"price", "400"},
                          {"valid_type", 1}};
  // `products_count` is the total number of uses across the listed services. 0 is refused.
  nlohmann::json shared = {
      {"type", 2},      {"name", "通卡"}, {"products", {uses(service, 1)}}, {"products_count", 10},
      {"price", "300"}, {"valid_type", 1}};
  nlohmann::json stored = {{"type", 3}, {"name", "储值"}, {"charge_money", "1000"}, {"price", "1000"}};
  nlohmann::json timed = {{"type", 4},
                          {"name", "月卡"},
                          {"products", {uses(service, 0, 2)}},
                          {"price", "199"},
                          {"valid_days", 30}};
  struct Case {
    std::string name;
    nlohmann::json base, patch;
    std::string msg;
  };
  // "long remark" cuts a 543-character string down to 181 characters, one over the limit. "edit"
  // sends an id and is refused outright, so a template cannot be updated in place.
  for (const Case& c : std::vector<Case>{
           {"no kind", count, {{"type", 0}}, "请选择卡项类型"},
           {"no name", count, {{"name", ""}}, "请输入卡项名称"},
           {"no services", count, {{"products", nlohmann::json::array()}}, "请选择卡项内容"},
           {"zero uses", count, {{"products", {uses(service, 0)}}}, "卡项内容的次数至少为 1"},
           {"same service twice",
            count,
            {{"products", {uses(service, 1), uses(service, 2)}}},
            "卡项内容不能重复"},
           {"unknown service", count, {{"products", {uses(999999, 1)}}}, "所选卡项内容不存在"},
           {"no price", count, {{"price", ""}}, "请输入售价"},
           {"three decimals", count, {{"price", "1.005"}}, "售价最多两位小数"},
           {"days without number", count, {{"valid_type", 2}}, "请输入有效天数"},
           {"long remark",
            count,
            {{"remark", std::string(181 * 3, 'a').substr(0, 181)}},
            "备注最多 180 个字"},
           {"no shared count", shared, {{"products_count", 0}}, "请输入包含项目的总次数"},
           {"no charge", stored, {{"charge_money", ""}}, "请输入储值金额"},
           {"unknown grade", stored, {{"grade_id", 999999}}, "会员等级不存在"},
           {"time card without days", timed, {{"valid_days", nullptr}}, "请输入有效天数"},
           {"time card counted at 0", timed, {{"products", {uses(service, 0, 1)}}}, "卡项内容的次数至少为 1"},
           {"edit", count, {{"id", 1}}, "卡项创建后不能修改"},
       }) {
    SCOPED_TRACE(c.name);
    nlohmann::json body = c.base;
    // `update` replaces whole top-level keys, so a patched `products` array replaces the base's
    // array. `body` is a copy, so each case starts from the untouched base.
    body.update(c.patch);
    EXPECT_EQ(save(body).msg, c.msg);
  }
  // Not one of the refused bodies left a stored row.
  EXPECT_EQ(list(0).data["total"], 0);

  // A stored-value card needs no services; a time card is always by days.
  for (const nlohmann::json& card : {count, shared, stored, timed})
    ASSERT_EQ(save(card).code, 0) << card["name"];
  EXPECT_EQ(db.integer("SELECT valid_type FROM card_templates WHERE type = 4"), 2);
  EXPECT_EQ(db.integer("SELECT gift_money FROM card_templates WHERE type = 3"), 0);
}

TEST_F(CardTemplateTest, ListRowsByKind) {
  std::int64_t wash = add_product(2, "洗头", 3000, "NULL", 0);
  // A counted card with two different services, valid for 365 days, sorted 2.
  ASSERT_EQ(save({{"type", 1},
                  {"name", "洗剪套餐"},
                  {"products", {uses(service, 5), uses(wash, 3)}},
                  {"price", "299.9"},
                  {"valid_type", 2},
                  {"valid_days", 365},
                  {"sort", 2}})
                .code,
            0);
  // A stored-value card whose gift has one decimal, sorted 1.
  ASSERT_EQ(save({{"type", 3},
                  {"name", "金卡充值"},
                  {"charge_money", "2000"},
                  {"gift_money", "200.5"},
                  {"price", "2000"},
                  {"sort", 1}})
                .code,
            0);
  ASSERT_EQ(save({{"type", 4},
                  {"name", "月卡"},
                  {"products", {uses(service, 0, 2), uses(wash, 4)}},
                  {"price", "199"},
                  {"valid_type", 1},
                  {"valid_days", 30}})
                .code,
            0);
  Envelope all = list(0);
  ASSERT_EQ(all.code, 0) << all.msg;
  ASSERT_EQ(all.data["total"], 3);
  // Smaller sort first.
  const nlohmann::json& rows = all.data["list"];
  // The time card was saved without a sort value and still comes before sort 1.
  EXPECT_EQ(rows[0]["name"], "月卡");
  EXPECT_EQ(rows[1]["name"], "金卡充值");
  EXPECT_EQ(rows[1]["type_name"], "储值卡");
  // Charge plus gift: 2000 + 200.5 = 2200.50, as a two-decimal string.
  EXPECT_EQ(rows[1]["total_money"], "2200.50");
  // A stored-value row carries an empty array rather than no key.
  EXPECT_EQ(rows[1]["products"], nlohmann::json::array());
  EXPECT_EQ(rows[2]["price"], "299.90");
  EXPECT_EQ(rows[2]["valid_days"], 365);
  EXPECT_EQ(rows[2]["sales_count"], 0);
  ASSERT_EQ(rows[2]["products"].size(), 2u);
  // The name comes from the item itself, not the "x" sent in `uses`.
  EXPECT_EQ(rows[2]["products"][1]["name"], "洗头");
  EXPECT_EQ(rows[2]["products"][1]["number"], 3);
  // The time card's row keeps its number 0 with `number_type` 2, next to the counted number 4 for
  // the second item.
  EXPECT_EQ(rows[0]["valid_type"], 2);
  EXPECT_EQ(rows[0]["products"][0]["number"], 0);
  EXPECT_EQ(rows[0]["products"][0]["number_type"], 2);
  EXPECT_EQ(rows[0]["products"][1]["number"], 4);

  Envelope counted = list(1);
  EXPECT_EQ(counted.data["total"], 1);
  EXPECT_EQ(counted.data["list"][0]["type_name"], "次卡");
  EXPECT_EQ(list(0, "金卡").data["total"], 1);
  // A lone "%" matches nothing, so the keyword is not used as a wildcard pattern.
  EXPECT_EQ(list(0, "%").data["total"], 0);

  std::int64_t id = rows[0]["id"];
  // A destroyed card leaves the list. Destroying the same id again answers 404.
  ASSERT_EQ(server.post("/api/store/card/destroy", {{"id", id}}, token).code, 0);
  EXPECT_EQ(list(0).data["total"], 2);
  EXPECT_EQ(server.post("/api/store/card/destroy", {{"id", id}}, token).code, 404);
}

}  // namespace
}  // namespace tolvane::testing
