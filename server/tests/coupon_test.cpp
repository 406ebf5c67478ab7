// Coupon templates: the form's rules per kind, what stays fixed after
// creation, the list and its filters, sale toggling and deletion, copies'
// records and the figures, the code picture and the store's coupon switch.
#include <gtest/gtest.h>

#include <tuple>

#include "deal_fixture.h"

namespace tolvane::testing {
namespace {

// CouponTest extends DealFixture with helpers for the store's coupon endpoints. It also writes
// copies, movements and tallies straight into the tables in the shape the service books them, so
// the records and figures endpoints can be checked against rows whose numbers the test chose.
class CouponTest : public DealFixture {
 protected:
  // Every coupon action is a POST under one prefix, and `what` picks the action. The body defaults
  // to an empty object, so calls such as stats or switchDetail need no arguments.
  Envelope call(const std::string& what, const nlohmann::json& body = nlohmann::json::object()) const {
    return server.post("/api/store/marketing/coupon/" + what, body, token);
  }
  // A valid deduction template: 20 off from 100, no cap, usable on all items, valid 7 days from
  // receipt, one per member, unlimited volume (total_count 0) and on sale. Id 0 makes save create
  // a template; tests patch single fields over this body.
  static nlohmann::json deduction() {
    return {{"id", 0},
            {"name", "满百减二十"},
            {"type", 2},
            {"value", 20},
            {"min_amount", 100},
            {"max_discount", 0},
            {"scope_type", 1},
            {"product_ids", nlohmann::json::array()},
            {"valid_type", 1},
            {"valid_days", 7},
            {"start_at", nullptr},
            {"end_at", nullptr},
            {"per_limit", 1},
            {"total_count", 0},
            {"status", 1},
            {"remark", ""}};
  }
  // Starts from an unfiltered first page of ten and lets `filter` override keys. update replaces
  // whole top-level keys, so {"state": "online"} leaves keyword, type and paging as they were. A
  // non-zero code is reported, but the data is still returned.
  nlohmann::json list(const nlohmann::json& filter = {}) const {
    nlohmann::json body = {{"keyword", ""}, {"type", ""}, {"state", "all"}, {"page", 1}, {"pageSize", 10}};
    if (filter.is_object()) body.update(filter);
    Envelope e = call("list", body);
    EXPECT_EQ(e.code, 0) << e.msg;
    return e.data;
  }
  // Saves deduction() with `patch` merged over it and returns the new id, or 0 when the answer
  // carries none. A refused save therefore shows up as a failed expectation plus id 0, not as an
  // exception.
  std::int64_t create(const nlohmann::json& patch) const {
    nlohmann::json body = deduction();
    if (patch.is_object()) body.update(patch);
    Envelope e = call("save", body);
    EXPECT_EQ(e.code, 0) << e.msg;
    return e.data.value("id", 0);
  }
  // The lists start empty: without the demo's and the fixture's templates.
  void start_empty() const {
    // Rows that refer to templates (movements, tallies, copies and template items) are removed
    // before the templates themselves.
    db.exec("DELETE FROM coupon_movements");
    db.exec("DELETE FROM coupon_tallies");
    db.exec("DELETE FROM member_coupons");
    db.exec("DELETE FROM coupon_template_items");
    db.exec("DELETE FROM coupon_templates");
  }
  // A copy of template `tpl` held by the member: status, discount, when it
  // was received and when it runs out (seconds from now).
  void copy(std::int64_t tpl, int status, std::int64_t discount, std::int64_t expires_in_s) const {
    // Wall-clock milliseconds, the unit of received_at, used_at and expire_at. The copy is
    // received one second earlier, so receipt sorts before a use stamped now.
    std::int64_t now_ms = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
    // Only a used copy (status 1) gets a used_at. expires_in_s may be negative: -60 writes an
    // expire_at one minute in the past while the stored status stays 0.
    db.exec(
        fmt::format("INSERT INTO member_coupons (store_id, coupon_id, member_id, status, received_at, "
                    "used_at, expire_at, discount_amount) VALUES ({}, {}, {}, {}, {}, {}, {}, {})",
                    store_id, tpl, member, status, now_ms - 1000,
                    status == 1 ? std::to_string(now_ms) : "NULL", now_ms + expires_in_s * 1000, discount));
    // With the movements the ledger books for it: the figures read those.
    const std::string last = "FROM member_coupons WHERE id = (SELECT MAX(id) FROM member_coupons)";
    // The issue movement is selected from the row just inserted (the highest id), so it carries
    // that copy's ids and is dated at its received_at.
    db.exec(
        "INSERT INTO coupon_movements (member_coupon_id, coupon_id, member_id, store_id, kind, amount, "
        "usable_after, created_at) SELECT id, coupon_id, member_id, store_id, 'issue', 1, 1, received_at " +
        last);
    // A used copy also gets a use movement: amount -1, usable_after 0, priced at the copy's
    // discount_amount and dated at used_at.
    if (status == 1)
      db.exec(
          "INSERT INTO coupon_movements (member_coupon_id, coupon_id, member_id, store_id, kind, amount, "
          "usable_after, discount, created_at) SELECT id, coupon_id, member_id, store_id, 'use', -1, 0, "
          "discount_amount, used_at " +
          last);
    // And the totals, as the migration builds them from the movements.
    db.exec("DELETE FROM coupon_tallies");
    // Tallies are rebuilt whole on every call rather than adjusted, so they always equal the
    // grouped movements. For example, two calls with one used copy give an issue group with 2
    // copies and a use group with 1.
    db.exec(
        "INSERT INTO coupon_tallies (store_id, coupon_id, kind, copies, discount) SELECT store_id, "
        "coupon_id, "
        "kind, COUNT(*), SUM(discount) FROM coupon_movements GROUP BY store_id, coupon_id, kind");
  }
  // Templates whose totals differ from what their movements add up to.
  std::int64_t untallied() const {
    // Counts movement groups that have no matching tally or whose count or sum differs, so 0 means
    // the tallies agree. A NULL on either side of the discount comparison is not counted, because
    // <> with NULL is never true.
    return db.integer(
        "SELECT COUNT(*) FROM (SELECT store_id, coupon_id, kind, COUNT(*) AS n, SUM(discount) AS d FROM "
        "coupon_movements GROUP BY store_id, coupon_id, kind) m LEFT JOIN coupon_tallies t ON t.store_id = "
        "m.store_id AND t.coupon_id = m.coupon_id AND t.kind = m.kind WHERE t.copies IS NULL OR t.copies <> "
        "m.n "
        "OR t.discount <> m.d");
  }
  // The movements of a copy in order: kind, usable after, discount.
  std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> moves(std::int64_t copy) const {
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> found;
    // Ordered by id, which is the order the movements were written, so the vector reads as the
    // copy's history.
    auto rows = db.database().query(
        "SELECT kind, usable_after, discount FROM coupon_movements WHERE member_coupon_id = ? ORDER BY id",
        {copy});
    // A failed query marks the test as failed, and the helper returns an empty list instead of
    // aborting.
    EXPECT_TRUE(rows.has_value());
    if (rows)
      for (const db::Row& row : *rows)
        found.emplace_back(row.text("kind"), row.integer("usable_after"), row.integer("discount"));
    return found;
  }
  // A submitted cash sale of two goods to the fixture's member with copy `copy` applied. The
  // lifecycle test books uses with this cart, so it meets the default template's threshold.
  Envelope sell_with(std::int64_t copy) const {
    return deal({{"member", member_ref("30.00")},
                 {"payment", {{"id", 1}, {"name", "现金"}}},
                 {"products", {line(goods, 2)}},
                 {"coupon_id", copy},
                 {"submit", true}});
  }
};

// Each case changes one field of an otherwise valid body and expects that field's refusal message.
// Because start_empty runs first, the final total of 0 shows that no refused save stored a row.
TEST_F(CouponTest, FormRulesPerKind) {
  start_empty();
  nlohmann::json discount = deduction();
  // A rate coupon: type 1 with value 7.8 read in tenths, and a cap of 30, which this kind keeps.
  discount.update({{"type", 1}, {"value", 7.8}, {"max_discount", 30}});
  struct Case {
    std::string name;
    nlohmann::json base, patch;
    std::string msg;
  };
  for (const Case& c : std::vector<Case>{
           {"blank name", deduction(), {{"name", "  "}}, "请填写优惠券名称"},
           {"long name", deduction(), {{"name", std::string(31, 'a')}}, "优惠券名称最多 30 个字"},
           {"no amount", deduction(), {{"value", 0}}, "请填写抵扣金额"},
           {"no rate", discount, {{"value", nullptr}}, "请填写折扣"},
           {"ten tenths", discount, {{"value", 10}}, "折扣需小于 10 折"},
           {"two decimals of a rate", discount, {{"value", 7.85}}, "折扣最多一位小数"},
           {"listed items, none", deduction(), {{"scope_type", 2}}, "请选择适用的项目"},
           {"listed item unknown",
            deduction(),
            {{"scope_type", 2}, {"product_ids", {999999}}},
            "所选项目不存在或已删除"},
           {"no days", deduction(), {{"valid_days", 0}}, "有效天数需在 1 到 365 天之间"},
           {"period without end",
            deduction(),
            {{"valid_type", 2}, {"start_at", "2030-01-01 00:00"}},
            "请选择失效时间"},
           {"end before start",
            deduction(),
            {{"valid_type", 2}, {"start_at", "2030-01-02 00:00"}, {"end_at", "2030-01-01 23:59"}},
            "失效时间需晚于生效时间"},
           {"limit of 100", deduction(), {{"per_limit", 100}}, "每人限领需在 1 到 99 张之间"},
           {"long remark", deduction(), {{"remark", std::string(121, 'a')}}, "使用说明最多 120 个字"},
       }) {
    // SCOPED_TRACE attaches the case name to any failure inside the loop.
    SCOPED_TRACE(c.name);
    nlohmann::json body = c.base;
    body.update(c.patch);
    EXPECT_EQ(call("save", body).msg, c.msg);
  }
  // Every case above was refused, so nothing was stored.
  EXPECT_EQ(list()["total"], 0);

  // 9.9 is the largest rate; a deduction coupon never keeps a cap; a period
  // is kept only for a fixed period.
  create({{"name", "九九折"},
          {"type", 1},
          {"value", 9.9},
          {"max_discount", 30},
          {"scope_type", 2},
          {"product_ids", {goods, service}}});
  // Keeps deduction's name and valid_type 1. Its cap of 50 and its period are dropped, as the
  // checks on plain show (cap 0.00, null start and end).
  create({{"max_discount", 50}, {"start_at", "2030-01-01 00:00"}, {"end_at", "2030-02-01 00:00"}});
  create({{"name", "固定期"},
          {"valid_type", 2},
          {"start_at", "2030-01-01 08:30"},
          {"end_at", "2030-02-01 23:59"}});
  // The list comes back newest first, so the fixed-period template, created last, is at index 0
  // and the rate template at index 2.
  nlohmann::json rows = list()["list"];
  ASSERT_EQ(rows.size(), 3u);
  const nlohmann::json &fixed = rows[0], &plain = rows[1], &rate = rows[2];
  // A rate comes back as text with one decimal and the 折 suffix, while money fields such as the
  // cap come back with two decimals.
  EXPECT_EQ(rate["value"], "9.9");
  EXPECT_EQ(rate["value_text"], "9.9折");
  EXPECT_EQ(rate["max_discount"], "30.00");
  EXPECT_EQ(rate["scope_text"], "指定项目可用");
  EXPECT_EQ(rate["product_ids"], nlohmann::json({goods, service}));
  EXPECT_EQ(plain["max_discount"], "0.00");
  EXPECT_EQ(plain["value_text"], "20元");
  EXPECT_EQ(plain["threshold_text"], "满100元可用");
  EXPECT_TRUE(plain["start_at"].is_null() && plain["end_at"].is_null());
  // For valid_type 1 the validity text is built from valid_days (7); for valid_type 2 it joins the
  // start and the end.
  EXPECT_EQ(plain["validity_text"], "领取后7天有效");
  EXPECT_EQ(fixed["start_at"], "2030-01-01 08:30");
  EXPECT_EQ(fixed["validity_text"], "2030-01-01 08:30 至 2030-02-01 23:59");
}

TEST_F(CouponTest, EditKeepsWhatHoldersReceived) {
  // A template with volume 5. edit repeats every original field plus the id, so each loop body
  // differs only in the locked field.
  std::int64_t id = create({{"total_count", 5}});
  nlohmann::json edit = deduction();
  edit.update({{"id", id}, {"total_count", 5}});
  // Name, kind, value and threshold each get the same refusal. `<< locked` shows which patch
  // failed.
  for (const nlohmann::json& locked :
       {nlohmann::json{{"name", "改名"}}, nlohmann::json{{"type", 1}, {"value", 2}},
        nlohmann::json{{"value", 30}}, nlohmann::json{{"min_amount", 0}}}) {
    nlohmann::json body = edit;
    body.update(locked);
    EXPECT_EQ(call("save", body).msg,
              "优惠券创建后，券类型、名称、面值与使用门槛不可修改；如需调整请新建一张优惠券")
        << locked;
  }
  // Sets issued_count to 3 directly, so the volume rule can be tested without handing out copies.
  // A volume of 2 is below that and refused; the 3 used below equals it and is accepted.
  db.exec(fmt::format("UPDATE coupon_templates SET issued_count = 3 WHERE id = {}", id));
  nlohmann::json shrink = edit;
  shrink["total_count"] = 2;
  EXPECT_EQ(call("save", shrink).msg, "该券已发放 3 张，发行量不能小于此数字");

  nlohmann::json editable = edit;
  editable.update({{"total_count", 3},
                   {"per_limit", 2},
                   {"scope_type", 2},
                   {"product_ids", {service}},
                   {"remark", "仅限本人"},
                   {"status", 0}});
  // Volume, per-member limit, scope, remark and sale status stay editable after creation.
  ASSERT_EQ(call("save", editable).code, 0);
  // Without start_empty the list also holds earlier templates; the newest-first order puts this
  // one at index 0.
  nlohmann::json row = list()["list"][0];
  EXPECT_EQ(row["total_count"], 3);
  EXPECT_EQ(row["per_limit"], 2);
  EXPECT_EQ(row["product_ids"], nlohmann::json({service}));
  EXPECT_EQ(row["status"], 0);
  EXPECT_EQ(row["remark"], "仅限本人");
  nlohmann::json other = edit;
  // An id that matches no stored template is refused rather than treated as a create.
  other["id"] = id + 1000;
  EXPECT_EQ(call("save", other).msg, "优惠券不存在");
}

TEST_F(CouponTest, ListFiltersToggleAndDelete) {
  start_empty();
  std::int64_t held = create({{"name", "已领券"}});
  // rate is created off sale (status 0), so the online and offline filters can tell it apart from
  // held.
  std::int64_t rate = create({{"name", "八折券"}, {"type", 1}, {"value", 8}, {"status", 0}});
  // One used copy of held, 20.00 off, expiring in an hour.
  copy(held, 1, 2000, 3600);
  struct Case {
    nlohmann::json filter;
    std::vector<std::string> names;
  };
  // Type is accepted both as a number and as a numeric string. The "%" keyword matches no name, so
  // it is taken as a literal character, not as a wildcard.
  for (const Case& c : std::vector<Case>{
           {{{"type", 1}}, {"八折券"}},
           {{{"type", "2"}}, {"已领券"}},
           {{{"state", "online"}}, {"已领券"}},
           {{{"state", "offline"}}, {"八折券"}},
           {{{"keyword", "领"}}, {"已领券"}},
           {{{"keyword", "%"}}, {}},
       }) {
    std::vector<std::string> names;
    nlohmann::json rows = list(c.filter)["list"];
    for (const nlohmann::json& row : rows) names.push_back(row["name"]);
    EXPECT_EQ(names, c.names) << c.filter;
  }
  // Both counts come from the copy inserted above: one received and, because it was used, one
  // really used.
  nlohmann::json row = list({{"keyword", "已领券"}})["list"][0];
  EXPECT_EQ(row["received_count"], 1);
  EXPECT_EQ(row["used_count_real"], 1);

  // Putting rate on sale leaves both templates online. A status of 2 is outside 0 and 1 and is
  // refused.
  ASSERT_EQ(call("toggle", {{"id", rate}, {"status", 1}}).code, 0);
  EXPECT_EQ(list({{"state", "online"}})["total"], 2);
  EXPECT_EQ(call("toggle", {{"id", rate}, {"status", 2}}).msg, "上架状态只能为 0 或 1");

  // held has a copy out, so it can only be taken off sale. rate has none and is deleted, and a
  // second delete finds nothing and answers 404.
  EXPECT_EQ(call("delete", {{"id", held}}).msg, "已发放给会员的券不允许删除，只能下架");
  ASSERT_EQ(call("delete", {{"id", rate}}).code, 0);
  EXPECT_EQ(call("delete", {{"id", rate}}).code, 404);
  EXPECT_EQ(list()["total"], 1);
}

TEST_F(CouponTest, RecordsFiguresAndCode) {
  start_empty();
  // create({}) stores deduction() unchanged: 20 off from 100, valid 7 days.
  std::int64_t tpl = create({});
  copy(tpl, 0, 0, 3600);     // unused
  copy(tpl, 1, 1500, 3600);  // used, 15.00 off
  copy(tpl, 0, 0, -60);      // ran out a minute ago
  // Returns the statuses that the records endpoint reports for tpl under a status filter, in the
  // endpoint's order.
  auto statuses = [&](const nlohmann::json& status) {
    std::vector<int> found;
    Envelope e = call("records", {{"coupon_id", tpl}, {"status", status}, {"page", 1}, {"pageSize", 10}});
    EXPECT_EQ(e.code, 0) << e.msg;
    for (const nlohmann::json& r : e.data["list"]) found.push_back(r["status"]);
    return found;
  };
  // An empty filter returns all three copies newest first. The third copy is still stored as
  // status 0, but because it is past its expire_at it is reported as 2: filtering by 2 finds it
  // and filtering by 0 leaves it out.
  EXPECT_EQ(statuses(""), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(statuses(0), (std::vector<int>{0}));
  EXPECT_EQ(statuses(2), (std::vector<int>{2}));
  Envelope records = call("records", {{"coupon_id", tpl}, {"status", 1}, {"page", 1}, {"pageSize", 10}});
  const nlohmann::json& used = records.data["list"][0];
  EXPECT_EQ(used["status_text"], "已使用");
  // discount_amount is stored in cents (1500) and reported as 15.00. A copy inserted directly,
  // with no source, is shown with the back-office source text.
  EXPECT_EQ(used["discount_amount"], "15.00");
  EXPECT_EQ(used["member_name"], "测试会员");
  EXPECT_EQ(used["source_text"], "后台派发");
  EXPECT_EQ(used["coupon_value"], "20元");

  // The member profile asks by member.
  Envelope mine = call("records", {{"member_id", member}, {"page", 1}, {"pageSize", 10}});
  // Filtered by member, all three copies count whatever their status; the next member id holds
  // none.
  EXPECT_EQ(mine.data["total"], 3);
  EXPECT_EQ(call("records", {{"member_id", member + 1}, {"page", 1}, {"pageSize", 10}}).data["total"], 0);

  // Without coupon_id the figures cover the whole store. Worked example: 3 issued and 1 used gives
  // 1/3, reported as 33.3 at one decimal; 1 copy ran out, and 1500 cents were taken off.
  Envelope stats = call("stats");
  ASSERT_EQ(stats.code, 0) << stats.msg;
  EXPECT_EQ(stats.data["issued_count"], 3);
  EXPECT_EQ(stats.data["used_count"], 1);
  EXPECT_EQ(stats.data["expired_count"], 1);
  EXPECT_EQ(stats.data["used_rate"], 33.3);
  EXPECT_EQ(stats.data["member_count"], 1);
  EXPECT_EQ(stats.data["discount_total"], "15.00");
  EXPECT_EQ(stats.data["coupon_count"], 1);
  EXPECT_EQ(stats.data["online_count"], 1);
  // The trend holds seven days and index 6 is today. All three issues and the use fall there,
  // because copy() dates them within the last second.
  ASSERT_EQ(stats.data["trend"].size(), 7u);
  const nlohmann::json& today = stats.data["trend"][6];
  EXPECT_EQ(today["issued"], 3);
  EXPECT_EQ(today["used"], 1);
  // A coupon_id with no movements gives zero issued, so the filter narrows the figures rather than
  // being ignored.
  EXPECT_EQ(call("stats", {{"coupon_id", tpl + 1}}).data["issued_count"], 0);

  Envelope code = call("qrcode", {{"id", tpl}});
  ASSERT_EQ(code.code, 0) << code.msg;
  // rfind(prefix, 0) == 0 is a starts-with test: the picture must come back as a base64 PNG data
  // URL.
  EXPECT_EQ(code.data["image"].get<std::string>().rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u);
  EXPECT_EQ(call("qrcode", {{"id", tpl + 1000}}).code, 404);
}

TEST_F(CouponTest, CopiesMoveThroughIssueUseRefundAndExpiry) {
  start_empty();
  // A per-member limit of 2, so one send with count 2 gives the member two copies.
  std::int64_t tpl = create({{"per_limit", 2}});
  ASSERT_EQ(call("send", {{"id", tpl}, {"member_ids", {member}}, {"to_all", 0}, {"count", 2}}).code, 0);
  // The test takes the two copies as consecutive ids: the lower one is spent in sales and the
  // other is left idle.
  std::int64_t kept = db.integer(fmt::format("SELECT MIN(id) FROM member_coupons WHERE coupon_id = {}", tpl));
  std::int64_t idle = kept + 1;
  std::int64_t now_ms = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
  auto status = [&](std::int64_t copy) {
    return db.integer(fmt::format("SELECT status FROM member_coupons WHERE id = {}", copy));
  };
  auto refund = [&](std::int64_t order) {
    Envelope e = server.post("/api/store/order/refund", {{"id", order}}, token);
    EXPECT_EQ(e.code, 0) << e.msg;
  };

  // Used, given back by the refund, and usable again for the next sale.
  Envelope sold = sell_with(kept);
  ASSERT_EQ(sold.code, 0) << sold.msg;
  refund(sold.data["order_id"]);
  // After the refund the copy is back at status 0, so the second sale can spend it again.
  EXPECT_EQ(status(kept), 0);
  Envelope resold = sell_with(kept);
  ASSERT_EQ(resold.code, 0) << resold.msg;
  // Its end passes before the second refund: it comes back and runs out.
  db.exec(fmt::format("UPDATE member_coupons SET expire_at = {} WHERE id = {}", now_ms - 1000, kept));
  refund(resold.data["order_id"]);
  // The other copy runs out unused; reading the member's coupons books it.
  db.exec(fmt::format("UPDATE member_coupons SET expire_at = {} WHERE id = {}", now_ms - 1000, idle));
  // This read is what books the idle copy's expiry. Index 0 is the newest copy, idle.
  Envelope mine = call("records", {{"member_id", member}, {"page", 1}, {"pageSize", 10}});
  ASSERT_EQ(mine.code, 0) << mine.msg;
  EXPECT_EQ(mine.data["list"][0]["status"], 2);

  using Moves = std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>;
  // Each use carries +2000 and its refund -2000. usable_after is 1 after an issue or a refund and
  // 0 after a use or an expiry.
  EXPECT_EQ(moves(kept), (Moves{{"issue", 1, 0},
                                {"use", 0, 2000},
                                {"refund", 1, -2000},
                                {"use", 0, 2000},
                                {"refund", 1, -2000},
                                {"expire", 0, 0}}));
  EXPECT_EQ(moves(idle), (Moves{{"issue", 1, 0}, {"expire", 0, 0}}));
  EXPECT_EQ(status(kept), 2);
  // The issue movement written by the send endpoint records a user_id.
  EXPECT_EQ(db.integer(fmt::format("SELECT COUNT(*) FROM coupon_movements WHERE member_coupon_id = {} AND "
                                   "kind = 'issue' AND user_id IS NOT NULL",
                                   idle)),
            1);
  // The idle copy's expiry is dated at its end, not at the read.
  EXPECT_EQ(
      db.integer(fmt::format(
          "SELECT created_at FROM coupon_movements WHERE member_coupon_id = {} AND kind = 'expire'", idle)),
      now_ms - 1000);

  // The figures are the movements': two handed out, none used in the end,
  // two run out, no money taken off; today holds every movement.
  Envelope stats = call("stats", {{"coupon_id", tpl}});
  ASSERT_EQ(stats.code, 0) << stats.msg;
  // The figures are net: two uses minus two refunds leave 0 used, and 2000 − 2000 + 2000 − 2000 =
  // 0 off. The trend counts each movement, so today shows two uses and two refunds.
  EXPECT_EQ(stats.data["issued_count"], 2);
  EXPECT_EQ(stats.data["used_count"], 0);
  EXPECT_EQ(stats.data["expired_count"], 2);
  EXPECT_EQ(stats.data["discount_total"], "0.00");
  const nlohmann::json& today = stats.data["trend"][6];
  EXPECT_EQ(today["issued"], 2);
  EXPECT_EQ(today["used"], 2);
  EXPECT_EQ(today["refunded"], 2);
  EXPECT_EQ(today["expired"], 2);
  // The service kept its tallies in step with the movements it wrote.
  EXPECT_EQ(untallied(), 0);
}

TEST_F(CouponTest, ServiceStartBooksTheCopiesThatRanOut) {
  start_empty();
  std::int64_t tpl = create({});
  // One copy ran out a minute ago and one is good for an hour. MIN(id) is the first copy, the one
  // that ran out.
  copy(tpl, 0, 0, -60);
  copy(tpl, 0, 0, 3600);
  std::int64_t ran_out = db.integer("SELECT MIN(id) FROM member_coupons");
  // Another instance on the same database sweeps every store before it
  // answers: nobody has read these coupons.
  ServerProcess again{{.db = dir.path() / "store.db", .demo = false}};
  // Only the copy that ran out turns to status 2, without any request having read it.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM member_coupons WHERE status = 2"), 1);
  EXPECT_EQ(moves(ran_out), (std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>{
                                {"issue", 1, 0}, {"expire", 0, 0}}));
  EXPECT_EQ(untallied(), 0);
}

TEST_F(CouponTest, SwitchOffOffersNoCopyAtTheCounter) {
  // Counts the copies that a preview (submit false) offers the member for a single goods line.
  auto offered = [&] {
    Envelope e = deal({{"submit", false},
                       {"member", member_ref("30.00")},
                       {"products", {line(goods, 1)}},
                       {"payment_type", 1}});
    EXPECT_EQ(e.code, 0) << e.msg;
    return e.data["coupons"].size();
  };
  // The switch starts on, and the fixture's member has one usable copy.
  EXPECT_EQ(call("switchDetail").data["enabled"], true);
  EXPECT_EQ(offered(), 1u);
  ASSERT_EQ(call("switchForm", {{"enabled", false}}).code, 0);
  EXPECT_EQ(call("switchDetail").data["enabled"], false);
  EXPECT_EQ(offered(), 0u);
  // enabled must be a JSON boolean, so 1 is refused.
  EXPECT_EQ(call("switchForm", {{"enabled", 1}}).msg, "参数 enabled 格式错误，应为 true 或 false");
  ASSERT_EQ(call("switchForm", {{"enabled", true}}).code, 0);
  // Turning the switch back on offers the copy again, so switching off hides copies without
  // spending or removing them.
  EXPECT_EQ(offered(), 1u);
}

TEST_F(CouponTest, HandingOutKeepsLimitsAndVolume) {
  // A second member of the same brand.
  std::int64_t second = add_member(brand_id, "13900000010", 0, 0);
  std::int64_t tpl = create({{"per_limit", 2}, {"total_count", 3}});
  auto send = [&](const nlohmann::json& ids, int count, std::int64_t id) {
    return call("send", {{"id", id}, {"member_ids", ids}, {"to_all", 0}, {"count", count}});
  };
  auto held = [&](std::int64_t who) {
    return db.integer(
        fmt::format("SELECT COUNT(*) FROM member_coupons WHERE coupon_id = {} AND member_id = {}", tpl, who));
  };
  // Sends are checked for an empty member list, a count over 10 and an unknown member.
  EXPECT_EQ(send(nlohmann::json::array(), 1, tpl).msg, "请选择要派发的会员");
  EXPECT_EQ(send({member}, 11, tpl).msg, "每人张数需在 1 到 10 张之间");
  EXPECT_EQ(send({999999}, 1, tpl).msg, "会员不存在或已删除");

  // Worked example: two members × 2 copies asks for 4, but the volume is 3. member, listed first,
  // gets 2 and second gets only 1, and the reply says the volume ran out.
  Envelope first = send({member, second}, 2, tpl);
  ASSERT_EQ(first.code, 0) << first.msg;
  EXPECT_EQ(first.data["message"], "已向 2 位会员发放 3 张，发行量已发完");
  EXPECT_EQ(held(member), 2);
  EXPECT_EQ(held(second), 1);
  EXPECT_EQ(send({second}, 1, tpl).msg, "优惠券已发完");
  // issued_count reaches the volume and goes no further.
  EXPECT_EQ(db.integer(fmt::format("SELECT issued_count FROM coupon_templates WHERE id = {}", tpl)), 3);

  // The whole store, one each; whoever holds the limit is skipped.
  std::int64_t all = create({{"name", "全店券"}});
  // The brand's undeleted members, each of whom should get one copy.
  std::int64_t members = db.integer(
      fmt::format("SELECT COUNT(*) FROM members WHERE brand_id = {} AND deleted_at IS NULL", brand_id));
  // The count is 3, but this template's per_limit of 1 caps each member at one, so copies equals
  // the member count.
  Envelope everyone =
      call("send", {{"id", all}, {"member_ids", nlohmann::json::array()}, {"to_all", 1}, {"count", 3}});
  ASSERT_EQ(everyone.code, 0) << everyone.msg;
  EXPECT_EQ(everyone.data["copies"], members);
  // A repeat send to the whole store finds everyone at the limit and hands out nothing.
  EXPECT_EQ(call("send", {{"id", all}, {"to_all", 1}, {"count", 1}}).msg, "所选会员已达每人限领，未发放");

  // Copies are valid for their days from the day received, to its last moment.
  std::int64_t expire =
      db.integer(fmt::format("SELECT MAX(expire_at) FROM member_coupons WHERE coupon_id = {}", all));
  std::int64_t received =
      db.integer(fmt::format("SELECT MAX(received_at) FROM member_coupons WHERE coupon_id = {}", all));
  // For valid_days 7 the expiry falls more than 6 days and at most 7 days after receipt.
  EXPECT_GT(expire - received, 6 * 86400000LL);
  EXPECT_LE(expire - received, 7 * 86400000LL);

  ASSERT_EQ(call("toggle", {{"id", all}, {"status", 0}}).code, 0);
  // A template taken off sale cannot be handed out, and neither can one whose fixed period has
  // ended.
  EXPECT_EQ(send({second}, 1, all).msg, "请先上架该优惠券再派发");
  std::int64_t ended = create({{"name", "已结束"},
                               {"valid_type", 2},
                               {"start_at", "2020-01-01 00:00"},
                               {"end_at", "2020-02-01 00:00"}});
  EXPECT_EQ(send({second}, 1, ended).msg, "该优惠券已过期，不能再发放");
  ASSERT_EQ(call("switchForm", {{"enabled", false}}).code, 0);
  // tpl is already sold out, yet the reply is the switch message, so the switch is checked before
  // the volume.
  EXPECT_EQ(send({second}, 1, tpl).msg, "优惠券功能已关闭");
}

TEST_F(CouponTest, TwoMembersTakingTheLastCopyAtOnceGetOneBetweenThem) {
  std::int64_t tpl = create({{"total_count", 1}});
  // Six fresh members each ask for the single copy of tpl.
  constexpr int kMembers = 6;
  std::vector<std::int64_t> takers;
  for (int i = 0; i < kMembers; ++i)
    takers.push_back(add_member(brand_id, fmt::format("1390000010{}", i), 0, 0));
  std::atomic<int> got = 0, sold_out = 0;
  std::vector<std::thread> desks;
  for (std::int64_t who : takers)
    desks.emplace_back([&, who] {
      httplib::Client client("127.0.0.1", server.port());
      client.set_read_timeout(30, 0);
      nlohmann::json body = {{"id", tpl}, {"member_ids", {who}}, {"to_all", 0}, {"count", 1}};
      auto answer = client.Post("/api/store/marketing/coupon/send", {{"Authorization", "Bearer " + token}},
                                body.dump(), "application/json");
      // A request that gets no answer counts as neither a win nor a sold-out, so the totals below
      // would then fail.
      if (!answer) return;
      auto envelope = nlohmann::json::parse(answer->body);
      if (envelope["code"] == 0) ++got;
      if (envelope["msg"] == "优惠券已发完") ++sold_out;
    });
  for (std::thread& t : desks) t.join();
  // Exactly one send wins and the other five see the sold-out message. Only one copy is stored,
  // and issued_count stops at 1.
  EXPECT_EQ(got, 1);
  EXPECT_EQ(sold_out, kMembers - 1);
  EXPECT_EQ(db.integer(fmt::format("SELECT COUNT(*) FROM member_coupons WHERE coupon_id = {}", tpl)), 1);
  EXPECT_EQ(db.integer(fmt::format("SELECT issued_count FROM coupon_templates WHERE id = {}", tpl)), 1);
}

}  // namespace
}  // namespace tolvane::testing
