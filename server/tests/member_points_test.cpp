// Points changed by hand from the member profile: adjustments, their
// revocation and the records with their totals.
#include "card_sale_fixture.h"

namespace tolvane::testing {
namespace {

// Builds on the card-sale fixture, whose member, owner token, server and database the helpers use.
class MemberPointsTest : public CardSaleFixture {
 protected:
  // Posts as the owner unless another token is given in as.
  Envelope adjust(const std::string& type, std::int64_t amount, const std::string& remark = "",
                  const std::string& as = {}) const {
    return server.post("/api/store/member/adjust-integral",
                       {{"member_id", member}, {"type", type}, {"amount", amount}, {"remark", remark}},
                       as.empty() ? token : as);
  }
  // The empty date array asks for all records, with no range.
  nlohmann::json records(const nlohmann::json& date = nlohmann::json::array()) const {
    return server
        .post("/api/store/member/integral-record",
              {{"member_id", member}, {"page", 1}, {"pageSize", 10}, {"date", date}}, token)
        .data;
  }
  Envelope revoke(std::int64_t record) const {
    return server.post("/api/store/member/revoke-integral", {{"record_id", record}}, token);
  }
  std::int64_t points() const {
    return db.integer("SELECT integral FROM members WHERE id = ?", {std::to_string(member)});
  }
};

// Each refused case must leave the points where the last accepted case put them, at start + 100.
TEST_F(MemberPointsTest, AdjustmentsMoveThePointsAndNeverBelowZero) {
  std::int64_t start = points();  // the fixture's member holds 500
  struct Case {
    std::string type;
    std::int64_t amount;
    int code;
    std::int64_t after;
  };
  // Deducting start + 101 asks for one point more than is held. Zero, negative and 1,000,001
  // amounts and an unknown type are refused too.
  for (const Case& c : std::vector<Case>{
           {"add", 120, 0, start + 120},
           {"deduct", 20, 0, start + 100},
           {"deduct", start + 101, 400, start + 100},  // more than held
           {"add", 0, 400, start + 100},
           {"add", -5, 400, start + 100},
           {"add", 1'000'001, 400, start + 100},
           {"other", 5, 400, start + 100},
       }) {
    SCOPED_TRACE(c.type + std::to_string(c.amount));
    EXPECT_EQ(adjust(c.type, c.amount, "盘点").code, c.code);
    EXPECT_EQ(points(), c.after);
  }
  // Only the two accepted adjustments are listed, newest first, each change signed. The totals sum
  // additions and deductions apart.
  nlohmann::json list = records();
  ASSERT_EQ(list["total"], 2);
  EXPECT_EQ(list["list"][0]["change"], -20);
  EXPECT_EQ(list["list"][0]["type_name"], "手动扣除");
  EXPECT_EQ(list["list"][0]["remark"], "盘点");
  EXPECT_EQ(list["list"][1]["change"], 120);
  EXPECT_EQ(list["earned_total"], 120);
  EXPECT_EQ(list["deducted_total"], 20);
}

TEST_F(MemberPointsTest, EachKeyGuardsItsAdjustment) {
  std::string cashier = sign_in(server, kCashierMobile, kDemoPassword);
  EXPECT_EQ(adjust("add", 5, "", cashier).code, 403);
  EXPECT_EQ(adjust("deduct", 5, "", cashier).code, 403);
  // The cashier is refused the revoke call too, here for record id 1.
  EXPECT_EQ(server.post("/api/store/member/revoke-integral", {{"record_id", 1}}, cashier).code, 403);
}

TEST_F(MemberPointsTest, RevokingReversesOnceAndHidesBoth) {
  std::int64_t start = points();
  ASSERT_EQ(adjust("add", 50).code, 0);
  ASSERT_EQ(adjust("deduct", 30).code, 0);
  nlohmann::json list = records();
  // Newest first: the deduction is at index 0 and the addition at index 1.
  std::int64_t deduction = list["list"][0]["id"], addition = list["list"][1]["id"];
  EXPECT_TRUE(list["list"][0]["can_revoke"].get<bool>());

  // Revoking the deduction gives its 30 points back, making start + 50. A second revoke is refused
  // and changes nothing.
  ASSERT_EQ(revoke(deduction).code, 0);
  EXPECT_EQ(points(), start + 50);
  EXPECT_EQ(revoke(deduction).msg, "该积分记录已撤销");
  EXPECT_EQ(points(), start + 50);
  // After the revoke only the addition is listed: neither the deduction nor its reversal appears.
  list = records();
  ASSERT_EQ(list["total"], 1);
  EXPECT_EQ(list["list"][0]["id"], addition);

  // Taking back an addition the member has spent is refused, not overdrawn.
  ASSERT_EQ(adjust("deduct", start + 30).code, 0);
  // start + 50 − (start + 30) leaves 20, fewer than the 50 that revoking the addition would take
  // back.
  EXPECT_EQ(points(), 20);
  EXPECT_EQ(revoke(addition).msg, "会员积分不足");
  EXPECT_EQ(points(), 20);
  EXPECT_EQ(revoke(999999).code, 404);
}

TEST_F(MemberPointsTest, RecordsOfADateRange) {
  ASSERT_EQ(adjust("add", 10).code, 0);
  // Moves the first record three days back. 86400000 is a day in milliseconds, so created_at is
  // kept in milliseconds.
  db.exec("UPDATE member_integral_logs SET created_at = created_at - 86400000 * 3 WHERE member_id = ?",
          {std::to_string(member)});
  ASSERT_EQ(adjust("add", 7).code, 0);
  EXPECT_EQ(records()["total"], 2);
  // The range from today(-1) to today() leaves out the record moved three days back, so only the 7
  // counts.
  nlohmann::json recent = records({today(-1), today()});
  ASSERT_EQ(recent["total"], 1);
  EXPECT_EQ(recent["earned_total"], 7);
  // Strings that are not dates are refused with 400.
  EXPECT_EQ(
      server.post("/api/store/member/integral-record", {{"member_id", member}, {"date", {"x", "y"}}}, token)
          .code,
      400);
}

}  // namespace
}  // namespace tolvane::testing
