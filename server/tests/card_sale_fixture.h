/*
 * Builds request bodies for selling card templates at the counter, and wraps the sale, held-card
 * list and refund endpoints, all called with the deal fixture's token. A test first saves a
 * template with make_card. It then passes the template's id to card_sale, or builds a top-up or
 * extra-uses body instead, and sends it with sell. held_cards and refund read back and undo the
 * result. Every sale body starts from sale, which always carries all three forms and lets the
 * caller fill the one its mode uses.
 */
#pragma once
// A demo service with the deal fixture's products and member, and helpers
// to make card templates and sell them at the card-sale counter.
#include <string>

#include "core/clock.h"
#include "deal_fixture.h"

namespace tolvane::testing {

class CardSaleFixture : public DealFixture {
 protected:
  // Saves a template and answers its id.
  std::int64_t make_card(nlohmann::json card) const {
    Envelope saved = server.post("/api/store/card/form", card, token);
    EXPECT_EQ(saved.code, 0) << saved.msg;
    // Answers 0 when the saved reply carries no id.
    return saved.data.value("id", std::int64_t{0});
  }
  // number_type defaults to 1; the tests pass 0 uses with number_type 2 for a time card's
  // unlimited product.
  nlohmann::json uses(std::int64_t product, std::int64_t number, int number_type = 1) const {
    return {{"product_id", product}, {"name", "x"}, {"number", number}, {"number_type", number_type}};
  }
  nlohmann::json customer() const {
    return {{"id", member}, {"name", "测试会员"}, {"mobile", "13900000009"}};
  }

  // The counter's body: all three forms always travel.
  nlohmann::json sale(const std::string& mode, bool submit) const {
    // The mode is a string: card_sale sends 1, top_up 2 and add_uses 3.
    return {{"member", customer()},
            {"payment", {{"id", 1}, {"name", "现金"}}},
            {"type", mode},
            {"amount_form", nlohmann::json::object()},
            {"times_form", {{"products", nlohmann::json::array()}}},
            {"card_id", 0},
            {"pay_amount", 0},
            {"submit", submit},
            {"images", nlohmann::json::array()},
            {"remark", ""}};
  }
  nlohmann::json card_sale(std::int64_t card, const std::string& price, bool submit = true) const {
    nlohmann::json body = sale("1", submit);
    body["card_id"] = card;
    body["pay_amount"] = price;
    return body;
  }
  nlohmann::json top_up(const std::string& amount, const std::string& received, bool submit = true) const {
    nlohmann::json body = sale("2", submit);
    // amount is what the balance is credited, and price is what was received.
    body["amount_form"] = {{"amount", amount}, {"price", received}};
    return body;
  }
  nlohmann::json add_uses(std::int64_t product, std::int64_t number, const std::string& received) const {
    nlohmann::json body = sale("3", true);
    body["times_form"] = {{"price", received},
                          {"products", {{{"product_id", product}, {"name", "x"}, {"number", number}}}}};
    return body;
  }
  Envelope sell(const nlohmann::json& body, const std::string& as = {}) const {
    return server.post("/api/store/deal/applyCard", body, as.empty() ? token : as);
  }
  nlohmann::json held_cards() const {
    // Without a filter the list includes used-up cards.
    return server.post("/api/store/member/card/list", {{"member_id", member}}, token).data;
  }
  Envelope refund(std::int64_t order_id) const {
    return server.post("/api/store/order/refund", {{"id", order_id}}, token);
  }
  std::string today(int days_after = 0) const {
    // days_after becomes milliseconds at 86 400 000 a day, so today(-1) is yesterday; the first
    // ten characters keep only the date.
    return core::format_time(core::now_ms() + days_after * 86'400'000LL).substr(0, 10);
  }
};

}  // namespace tolvane::testing
