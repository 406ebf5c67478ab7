// Redeeming held cards at the counter: uses per kind, refusals, the
// booking key, the refund that gives uses back, and two counters taking
// the last use at once.
#include "card_sale_fixture.h"

namespace tolvane::testing {
namespace {

// Each test sells its cards through the sale fixture, then redeems them through the useCard
// endpoint and reads the result back from the member's held-card list.
class CardRedeemTest : public CardSaleFixture {
 protected:
  // Sells a card of the template and answers the held card's id.
  std::int64_t hold(nlohmann::json card) {
    // Defaults the name to 测试卡 when the case gives none; the refusal messages in
    // RefusalsBookNothing quote that name.
    card["name"] = card.value("name", "测试卡");
    // Sells at a charged price of 100, whatever the template's own price is.
    Envelope sold = sell(card_sale(make_card(card), "100"));
    EXPECT_EQ(sold.code, 0) << sold.msg;
    // Kept so a test can later try to refund the card's own sale; each call overwrites it, so it
    // holds the latest sale.
    sale_order = sold.data["order_id"];
    // Takes the first card in the list as the one just sold; RefusalsBookNothing relies on this
    // when it holds three cards in a row.
    return held_cards()[0]["id"].get<std::int64_t>();
  }
  // Builds a counter visit paid wholly by the card. lines maps a product id, written as a JSON
  // object key, to a number of uses. Every line is priced at 50.00, so the deduction is 50 per
  // use. With submit false the server only prices the visit.
  nlohmann::json visit(std::int64_t card, const nlohmann::json& lines, bool submit = true,
                       const std::string& key = {}) const {
    nlohmann::json products = nlohmann::json::array();
    // Object keys are strings, so each id is parsed back with stoll; an empty object yields an
    // empty products array, which the empty-cart check uses.
    for (const auto& [product, number] : lines.items())
      products.push_back({{"id", std::stoll(product)},
                          {"price", "50.00"},
                          {"number", number},
                          {"staffs", nlohmann::json::array()}});
    nlohmann::json body = {{"member", customer()}, {"payment", {{"id", 1}, {"name", "现金"}}},
                           {"products", products}, {"card_id", card},
                           {"pay_amount", 0},      {"submit", submit},
                           {"change_give", 0},     {"images", nlohmann::json::array()},
                           {"remark", ""}};
    if (!key.empty()) body["booking_key"] = key;
    return body;
  }
  // Posts as the fixture's signed-in user unless another token is passed, as the cashier check
  // does.
  Envelope redeem(const nlohmann::json& body, const std::string& as = {}) const {
    return server.post("/api/store/deal/useCard", body, as.empty() ? token : as);
  }
  // The held card as the profile reads it.
  nlohmann::json card_now(std::int64_t id) const {
    for (const nlohmann::json& c : held_cards())
      if (c["id"] == id) return c;
    return nullptr;
  }
  nlohmann::json sale_order;
  // The 1000000 offset keeps every key the same length: key(1) is redeem-key-1000001 and key(10)
  // is redeem-key-1000010.
  std::string key(int n) const { return "redeem-key-" + std::to_string(1000000 + n); }
};

TEST_F(CardRedeemTest, UsesLeftAfterEachKind) {
  struct Case {
    const char* name;
    nlohmann::json card;
    std::int64_t redeemed;
    // Reads the uses left from the card view, whose shape differs by kind: per product for count
    // and time cards, on the card itself for the shared-count card.
    std::function<nlohmann::json(const nlohmann::json&)> left;
    nlohmann::json expected;
  };
  auto first_item = [](const nlohmann::json& c) { return c["products"][0]["current_number"]; };
  // In the shared-count case each use takes 2 from the card's 10, so 3 uses leave 10 - 3 × 2 = 4.
  // The unlimited time card is checked only for keeping number_type 2 after 5 uses.
  for (const Case& c : std::vector<Case>{
           {"count card",
            {{"type", 1}, {"products", {uses(service, 10)}}, {"price", "400"}},
            2,
            first_item,
            8},
           {"count card, last uses",
            {{"type", 1}, {"products", {uses(service, 3)}}, {"price", "90"}},
            3,
            first_item,
            0},
           {"shared count, 2 per use",
            {{"type", 2}, {"products", {uses(service, 2)}}, {"products_count", 10}, {"price", "300"}},
            3,
            [](const nlohmann::json& h) { return h["current_number"]; },
            4},
           {"time card, unlimited",
            {{"type", 4}, {"products", {uses(service, 0, 2)}}, {"price", "199"}, {"valid_days", 30}},
            5,
            [](const nlohmann::json& h) { return h["products"][0]["number_type"]; },
            2},
           {"time card, counted",
            {{"type", 4}, {"products", {uses(service, 4)}}, {"price", "199"}, {"valid_days", 30}},
            1,
            first_item,
            3},
       }) {
    SCOPED_TRACE(c.name);
    std::int64_t card = hold(c.card);
    // The preview books nothing, so the same visit can be submitted next against the untouched
    // card; the last-uses case would fail otherwise.
    Envelope preview = redeem(visit(card, {{std::to_string(service), c.redeemed}}, false));
    ASSERT_EQ(preview.code, 0) << preview.msg;
    EXPECT_EQ(preview.data["pay_amount"], "0.00");
    // card_deduct is 50 per use, so 3 uses show 150.00, while pay_amount stays 0.00 because the
    // card covers the whole visit.
    EXPECT_EQ(preview.data["card_deduct"], fmt::format("{}.00", 50 * c.redeemed));
    Envelope booked = redeem(visit(card, {{std::to_string(service), c.redeemed}}));
    ASSERT_EQ(booked.code, 0) << booked.msg;
    EXPECT_EQ(booked.data["order"]["type_name"], "扣卡");
    EXPECT_EQ(c.left(card_now(card)), c.expected);
  }
}

// Every refusal is checked both as a preview and as a booking. Afterwards the order count and the
// uses left show that none of them booked anything.
TEST_F(CardRedeemTest, RefusalsBookNothing) {
  std::int64_t count = hold({{"type", 1}, {"products", {uses(service, 2)}}, {"price", "90"}});
  // Three per use from a pool of 5, so the two uses asked for below would need 6.
  std::int64_t shared =
      hold({{"type", 2}, {"products", {uses(service, 3)}}, {"products_count", 5}, {"price", "90"}});
  std::int64_t day =
      hold({{"type", 4}, {"products", {uses(service, 0, 2)}}, {"price", "10"}, {"valid_days", 1}});
  std::int64_t other = add_member(brand_id, "13900000088", 0, 0);
  // Moves the day card's window to end yesterday, so it reads as expired.
  db.exec("UPDATE held_cards SET valid_from = ?, valid_until = ? WHERE id = " + std::to_string(day),
          {today(-10), today(-1)});
  std::int64_t orders_before = db.integer("SELECT COUNT(*) FROM orders");
  struct Case {
    const char* name;
    nlohmann::json body;
    std::string msg;
  };
  // The same valid visit, sent for the other member, so the card does not belong to the member on
  // the visit.
  nlohmann::json stranger = visit(count, {{std::to_string(service), 1}});
  stranger["member"]["id"] = other;
  for (const Case& c : std::vector<Case>{
           {"beyond the uses left", visit(count, {{std::to_string(service), 3}}), "「测试剪发」余次不足"},
           {"beyond the shared count", visit(shared, {{std::to_string(service), 2}}), "「测试卡」余次不足"},
           {"expired", visit(day, {{std::to_string(service), 1}}), "「测试卡」已过期，不能使用"},
           {"another member's card", stranger, "该会员卡不属于当前会员"},
           {"a service the card does not cover", visit(count, {{std::to_string(goods), 1}}),
            "所选项目不在「测试卡」的服务范围内"},
       }) {
    SCOPED_TRACE(c.name);
    // Both modes must refuse with the same message, so a preview cannot pass what a booking
    // refuses.
    for (bool submit : {false, true}) {
      nlohmann::json body = c.body;
      body["submit"] = submit;
      Envelope e = redeem(body);
      EXPECT_EQ(e.code, 400);
      EXPECT_EQ(e.msg, c.msg);
    }
  }
  // An empty cart is priced as nothing but not booked.
  Envelope empty = redeem(visit(count, nlohmann::json::object(), false));
  ASSERT_EQ(empty.code, 0) << empty.msg;
  EXPECT_EQ(empty.data["card_deduct"], "0.00");
  // Submitting the same empty cart is refused with a message of its own.
  EXPECT_EQ(redeem(visit(count, nlohmann::json::object())).msg, "请选择要扣卡的项目");
  // After all the refusals the count card still has its 2 uses and the shared card its 5.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM orders"), orders_before);
  EXPECT_EQ(card_now(count)["products"][0]["current_number"], 2);
  EXPECT_EQ(card_now(shared)["current_number"], 5);
  // Booking needs the counter's key.
  std::string cashier = sign_in(server, kCashierMobile, kDemoPassword);
  // A cashier's token is refused with 403, even for a valid visit.
  EXPECT_EQ(redeem(visit(count, {{std::to_string(service), 1}}), cashier).code, 403);
}

// Two uses of the 2-per-use card take 4 of its 10, leaving 6. Resending the same body with key(1)
// answers the first order and still leaves 6, not 2, while a different body under that key is
// refused.
TEST_F(CardRedeemTest, OneBookingPerKeyAndRefundGivesUsesBackOnce) {
  std::int64_t card =
      hold({{"type", 2}, {"products", {uses(service, 2)}}, {"products_count", 10}, {"price", "300"}});
  Envelope first = redeem(visit(card, {{std::to_string(service), 2}}, true, key(1)));
  ASSERT_EQ(first.code, 0) << first.msg;
  Envelope again = redeem(visit(card, {{std::to_string(service), 2}}, true, key(1)));
  ASSERT_EQ(again.code, 0) << again.msg;
  EXPECT_EQ(again.data["order_id"], first.data["order_id"]);
  EXPECT_EQ(card_now(card)["current_number"], 6);
  EXPECT_EQ(redeem(visit(card, {{std::to_string(service), 1}}, true, key(1))).code, 400);

  // The card whose uses were taken is not refunded; the visit is.
  EXPECT_EQ(refund(sale_order).msg, "「测试卡」已使用，不能退单");
  // Refunding the visit gives its 4 uses back, taking 6 to 10. A second refund fails and leaves
  // 10, and only one use_refund log row is written.
  Envelope back = refund(first.data["order_id"]);
  ASSERT_EQ(back.code, 0) << back.msg;
  EXPECT_EQ(card_now(card)["current_number"], 10);
  EXPECT_NE(refund(first.data["order_id"]).code, 0);
  EXPECT_EQ(card_now(card)["current_number"], 10);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM held_card_logs WHERE kind = 'use_refund' AND held_card_id = " +
                       std::to_string(card)),
            1);
}

// Each thread sends its own key, key(10) and key(11), so the booking key cannot merge them; only
// the card's one remaining use decides which of them books.
TEST_F(CardRedeemTest, TwoCountersTakingTheLastUseOnlyOneBooks) {
  std::int64_t card = hold({{"type", 1}, {"products", {uses(service, 1)}}, {"price", "50"}});
  // Atomic because both threads count their own outcome.
  std::atomic<int> booked{0}, refused{0};
  std::vector<std::thread> counters;
  counters.reserve(2);
  for (int i = 0; i < 2; ++i)
    counters.emplace_back([&, i] {
      Envelope e = redeem(visit(card, {{std::to_string(service), 1}}, true, key(10 + i)));
      (e.code == 0 ? booked : refused)++;
    });
  // Joined before any check, so both answers are in.
  for (std::thread& t : counters) t.join();
  EXPECT_EQ(booked, 1);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(card_now(card)["products"][0]["current_number"], 0);
  // Only one use log row exists for the card, from the single booking that went through.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM held_card_logs WHERE kind = 'use' AND held_card_id = " +
                       std::to_string(card)),
            1);
}

// The commission rule gives the technician job a rate of 10 on the service. Redeeming the service
// by card credits the staff member, and refunding the visit takes the credit away.
TEST_F(CardRedeemTest, CreditedStaffEarnOnTheRedeemedServiceUntilTheRefund) {
  auto post = [&](const std::string& path, const nlohmann::json& body) {
    return server.post(path, body, token);
  };
  // value falls back to 0 when the answer carries no id.
  std::int64_t job = post("/api/store/job/form", {{"name", "技师"}}).data.value("id", 0);
  std::int64_t staff =
      post("/api/store/staff/form", {{"name", "李娜"}, {"mobile", "13911112222"}, {"job_id", job}})
          .data.value("id", 0);
  ASSERT_EQ(post("/api/store/commission/form", {{"configurable_type", 2},
                                                {"configurable_id", service},
                                                {"configs", {{{"job_id", job}, {"type", 2}, {"rate", 10}}}}})
                .code,
            0);
  std::int64_t card = hold({{"type", 1}, {"products", {uses(service, 10)}}, {"price", "400"}});
  auto credited = [&](std::int64_t who) {
    nlohmann::json body = visit(card, {{std::to_string(service), 2}});
    // Credits exactly one staff id on the only line.
    body["products"][0]["staffs"] = {{{"id", who}, {"is_appoint", 0}}};
    return redeem(body);
  };
  auto earned = [&] {
    // Sums the stored commission in hundredths, so 10.00 reads 1000; COALESCE makes an empty sum
    // read 0, as after the refund.
    return db.integer("SELECT COALESCE(SUM(commission), 0) FROM staff_commissions WHERE staff_id = ?",
                      {std::to_string(staff)});
  };

  // Two uses of a ¥50 service: 10 % of ¥100.
  Envelope booked = credited(staff);
  ASSERT_EQ(booked.code, 0) << booked.msg;
  nlohmann::json shown = booked.data["order"]["products"][0]["staffs"];
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0]["performance"], "100.00");
  EXPECT_EQ(shown[0]["commission"], "10.00");
  EXPECT_EQ(earned(), 1000);
  ASSERT_EQ(refund(booked.data["order_id"]).code, 0);
  EXPECT_EQ(earned(), 0);

  // Someone who is not the store's employee refuses the visit, uses kept.
  EXPECT_EQ(credited(999999).msg, "员工不存在");
  EXPECT_EQ(card_now(card)["products"][0]["current_number"], 10);
}

// The consume flag narrows the list to cards that can still be used, while the profile list
// without it keeps the used-up one.
TEST_F(CardRedeemTest, CounterListOffersUsableCardsWithPrices) {
  std::int64_t used_up = hold({{"type", 1}, {"products", {uses(service, 1)}}, {"price", "50"}});
  // Takes the only use, leaving this card at 0.
  ASSERT_EQ(redeem(visit(used_up, {{std::to_string(service), 1}})).code, 0);
  std::int64_t live = hold({{"type", 1}, {"products", {uses(service, 4)}}, {"price", "100"}});
  nlohmann::json list =
      server.post("/api/store/member/card/list", {{"member_id", member}, {"consume", 1}}, token).data;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], live);
  EXPECT_EQ(list[0]["products"][0]["product"]["price"], "50.00");
  EXPECT_EQ(list[0]["products"][0]["cost_price"], "25.00");  // 100 over 4 uses
  EXPECT_EQ(held_cards().size(), 2u);                        // the profile still lists the used-up card
}

}  // namespace
}  // namespace tolvane::testing
