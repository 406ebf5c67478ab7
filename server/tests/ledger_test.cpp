// Every ledger's value equals the sum of its movements and the last
// movement's value after it, whatever booked it: a sale, its refund, a card
// sale and its refund, the product form's stock edit, a member import's
// top-up.
#include <gtest/gtest.h>

#include <functional>

#include "card_sale_fixture.h"
#include "modules/member_import/import_rows.h"
#include "modules/member_import/xlsx.h"
#include "upload_client.h"

namespace tolvane::testing {
namespace {

struct Ledger {
  const char* name;
  const char* value;      // the ledger's value on its subject's row
  const char* subjects;   // the table of subjects
  const char* movements;  // the movement table and its subject column
  const char* subject;
  const char* amount;
  const char* after;
};

// Stock counts for goods only; coupons count their usable copy (status 0).
constexpr Ledger kLedgers[] = {
    {"balance", "s.balance", "members", "member_balance_logs", "member_id", "amount", "balance_after"},
    {"points", "s.integral", "members", "member_integral_logs", "member_id", "amount", "integral_after"},
    {"spent", "s.total_consume_amount", "members", "member_consume_logs", "member_id", "amount",
     "amount_after"},
    {"purchases", "s.total_consume_times", "members", "member_consume_logs", "member_id", "times",
     "times_after"},
    {"stock", "s.stock", "products", "stock_movements", "product_id", "amount", "stock_after"},
    {"coupon", "CASE WHEN s.status = 0 THEN 1 ELSE 0 END", "member_coupons", "coupon_movements",
     "member_coupon_id", "amount", "usable_after"},
};

class LedgerTest : public CardSaleFixture {
 protected:
  void SetUp() override {
    CardSaleFixture::SetUp();
    // The fixture writes its rows directly, as data from before the ledgers
    // kept movements; they get their opening rows as the migration gives them.
    for (std::int64_t product : {goods, scarce})
      db.exec(fmt::format(
          "INSERT INTO stock_movements (product_id, store_id, kind, amount, stock_after, "
          "created_at) SELECT id, store_id, 'opening', stock, stock, 0 FROM products WHERE id = {}",
          product));
    db.exec(fmt::format(
        "INSERT INTO member_balance_logs (member_id, store_id, kind, amount, balance_after, "
        "created_at) SELECT id, store_id, 'opening', balance, balance, 0 FROM members WHERE id = {}",
        member));
    db.exec(
        fmt::format("INSERT INTO member_integral_logs (member_id, store_id, kind, amount, integral_after, "
                    "created_at) SELECT id, store_id, 'opening', integral, integral, 0 FROM members "
                    "WHERE id = {}",
                    member));
    db.exec(
        fmt::format("INSERT INTO coupon_movements (member_coupon_id, member_id, store_id, kind, amount, "
                    "usable_after, created_at) VALUES ({}, {}, {}, 'opening', 1, 1, 0)",
                    coupon, member, store_id));
  }

  // Subjects whose value differs from the sum of their movements or from the
  // value after their last movement.
  std::int64_t off_balance(const Ledger& l) const {
    return db.integer(fmt::format(
        "SELECT COUNT(*) FROM {2} s WHERE {1} <> COALESCE((SELECT SUM(m.{5}) FROM {3} m WHERE m.{4} = s.id), "
        "0) "
        "OR {1} <> COALESCE((SELECT m.{6} FROM {3} m WHERE m.{4} = s.id ORDER BY m.id DESC LIMIT 1), 0)",
        l.name, l.value, l.subjects, l.movements, l.subject, l.amount, l.after));
  }

  std::int64_t booked_sale() const {
    Envelope sold = deal({{"member", member_ref("30.00")},
                          {"payment", {{"id", 1}, {"name", "现金"}}},
                          {"products", {line(goods, 2), line(service, 1)}},
                          {"use_integral", 1},
                          {"coupon_id", coupon},
                          {"submit", true}});
    EXPECT_EQ(sold.code, 0) << sold.msg;
    return sold.data.value("order_id", std::int64_t{0});
  }

  // A stored-value card: paid and gifted money, points and the grade.
  std::int64_t booked_card_sale() const {
    std::int64_t card = make_card(
        {{"type", 3}, {"name", "储值300"}, {"charge_money", "300"}, {"gift_money", "30"}, {"price", "300"}});
    Envelope sold = sell(card_sale(card, "300"));
    EXPECT_EQ(sold.code, 0) << sold.msg;
    return sold.data.value("order_id", std::int64_t{0});
  }
};

TEST_F(LedgerTest, EveryBookingLeavesValuesEqualToTheirMovements) {
  struct Case {
    const char* name;
    std::function<void()> book;
    const char* movements;  // the table and kind the booking must have written
    const char* kind;
  } cases[] = {
      // The refund gives the coupon back, so the sale after it spends it again.
      {"refund",
       [this] {
         std::int64_t id = booked_sale();
         Envelope refunded = server.post("/api/store/order/refund", {{"id", id}}, token);
         EXPECT_EQ(refunded.code, 0) << refunded.msg;
       },
       "coupon_movements", "refund"},
      {"sale", [this] { booked_sale(); }, "member_balance_logs", "consume"},
      {"card sale", [this] { booked_card_sale(); }, "member_balance_logs", "card_gift"},
      {"card sale refund",
       [this] {
         Envelope refunded = refund(booked_card_sale());
         EXPECT_EQ(refunded.code, 0) << refunded.msg;
       },
       "member_integral_logs", "refund_card_sale"},
      {"manual stock edit",
       [this] {
         Envelope saved = server.post("/api/store/product/form", {{"id", goods}, {"stock", 12}}, token);
         EXPECT_EQ(saved.code, 0) << saved.msg;
       },
       "stock_movements", "edit"},
      {"import top-up",
       [this] {
         std::vector<std::vector<member_import::Cell>> rows = {{}, {}};
         for (const std::string& c : member_import::kTemplateColumns) rows[0].push_back({c, false});
         for (const char* v : {"导入会员", "13600000077", "", "", "", "", "88.50"})
           rows[1].push_back({v, false});
         auto bytes = member_import::write_xlsx(rows, "Sheet1", true);
         ASSERT_TRUE(bytes.has_value());
         Envelope imported = post_file(server, "/api/store/member/import", *bytes, "members.xlsx", token);
         EXPECT_EQ(imported.code, 0) << imported.msg;
       },
       "member_balance_logs", "manual_add"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int64_t before =
        db.integer(fmt::format("SELECT COUNT(*) FROM {} WHERE kind = '{}'", c.movements, c.kind));
    c.book();
    EXPECT_GT(db.integer(fmt::format("SELECT COUNT(*) FROM {} WHERE kind = '{}'", c.movements, c.kind)),
              before);
    for (const Ledger& l : kLedgers) EXPECT_EQ(off_balance(l), 0) << l.name;
  }
}

TEST_F(LedgerTest, StockEditBooksTheDifferenceAndNothingWhenUnchanged) {
  for (auto [stock, amount] : {std::pair{2, -3}, std::pair{2, 0}, std::pair{9, 7}}) {
    Envelope saved = server.post("/api/store/product/form", {{"id", goods}, {"stock", stock}}, token);
    ASSERT_EQ(saved.code, 0) << saved.msg;
    EXPECT_EQ(this->stock(goods), stock);
    std::int64_t last = db.integer(fmt::format(
        "SELECT amount FROM stock_movements WHERE product_id = {} ORDER BY id DESC LIMIT 1", goods));
    if (amount != 0) EXPECT_EQ(last, amount);
  }
  EXPECT_EQ(db.integer(fmt::format(
                "SELECT COUNT(*) FROM stock_movements WHERE product_id = {} AND kind = 'edit'", goods)),
            2);
}

}  // namespace
}  // namespace tolvane::testing
