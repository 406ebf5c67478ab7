// A sale sent twice books once: the same booking key answers the first
// booking (at the same moment from several threads, or as a retry after a
// lost answer), the key with another cart is refused, and the answer carries
// the order as the order detail reads it.
#include <gtest/gtest.h>

#include <httplib.h>

#include <set>
#include <thread>
#include <vector>

#include "deal_fixture.h"

namespace tolvane::testing {
namespace {

constexpr const char* kKey = "checkout-7f3a9c2e-0001";

class BookingTest : public DealFixture {
 protected:
  // A member's sale; the one under a key spends the member's coupon and
  // balance.
  nlohmann::json sale(const char* key, std::int64_t goods_number = 1) const {
    nlohmann::json body = {{"member", member_ref(key ? "30.00" : "0.00")},
                           {"payment", {{"id", 1}, {"name", "现金"}}},
                           {"products", {line(goods, goods_number), line(service, 1)}},
                           {"submit", true}};
    if (key) {
      body["booking_key"] = key;
      body["coupon_id"] = coupon;
    }
    return body;
  }
};

TEST_F(BookingTest, TheSameKeyAtTheSameMomentBooksOneOrder) {
  const std::string body = sale(kKey).dump();
  std::vector<std::int64_t> answered(8, -1);
  std::vector<std::thread> clients;
  for (std::size_t i = 0; i < answered.size(); ++i)
    clients.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", server.port());
      auto answer = client.Post("/api/store/deal/normal", {{"Authorization", "Bearer " + token}}, body,
                                "application/json");
      if (!answer) return;
      auto reply = nlohmann::json::parse(answer->body, nullptr, false);
      if (reply.is_object() && reply.value("code", -1) == 0) answered[i] = reply["data"]["order_id"];
    });
  for (auto& c : clients) c.join();
  EXPECT_EQ(count("orders"), 1);
  EXPECT_EQ(std::set<std::int64_t>(answered.begin(), answered.end()).size(), 1u);
  EXPECT_GT(answered[0], 0);
  // Booked once: one coupon use, one stock take.
  EXPECT_EQ(stock(goods), 4);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM coupon_movements WHERE kind = 'use'"), 1);
}

TEST_F(BookingTest, ARetryAnswersTheFirstBookingWithItsOrder) {
  Envelope first = deal(sale(kKey));
  ASSERT_EQ(first.code, 0) << first.msg;
  std::int64_t order_id = first.data["order_id"];
  Envelope detail = server.post("/api/store/order/detail", {{"id", order_id}}, token);
  ASSERT_EQ(detail.code, 0) << detail.msg;
  EXPECT_EQ(first.data["order"], detail.data);

  // The answer was lost; the counter sends the same checkout again, with the
  // balance it now shows.
  nlohmann::json again = sale(kKey);
  again["member"]["balance"] = "0.00";
  Envelope retried = deal(again);
  ASSERT_EQ(retried.code, 0) << retried.msg;
  EXPECT_EQ(retried.data["order_id"], order_id);
  EXPECT_EQ(retried.data["pay_amount"], first.data["pay_amount"]);
  EXPECT_EQ(retried.data["order"]["order_number"], detail.data["order_number"]);
  EXPECT_EQ(count("orders"), 1);
  EXPECT_EQ(stock(goods), 4);

  // Without a key every commit books, as older pages expect.
  for (int i = 0; i < 2; ++i) {
    Envelope booked = deal(sale(nullptr));
    ASSERT_EQ(booked.code, 0) << booked.msg;
  }
  EXPECT_EQ(count("orders"), 3);
}

TEST_F(BookingTest, TheKeyWithAnotherCartIsRefused) {
  ASSERT_EQ(deal(sale(kKey)).code, 0);
  Envelope other = deal(sale(kKey, 2));
  EXPECT_EQ(other.code, 400);
  EXPECT_EQ(other.msg, "该笔结算已提交过，内容与首次提交不同，请重新结算");
  EXPECT_EQ(count("orders"), 1);
  EXPECT_EQ(stock(goods), 4);
}

TEST_F(BookingTest, MalformedKeysAreRefusedBeforeBooking) {
  for (const nlohmann::json& key :
       {nlohmann::json("short-key-15chr"), nlohmann::json(std::string(65, 'a')),
        nlohmann::json("checkout-7f3a9c2e 0001"), nlohmann::json("结算-7f3a9c2e-0001-x"),
        nlohmann::json(1234567890123456789)}) {
    nlohmann::json body = sale(nullptr);
    body["booking_key"] = key;
    Envelope refused = deal(body);
    EXPECT_EQ(refused.code, 400) << key;
    EXPECT_EQ(refused.msg, "单据标识格式不正确") << key;
  }
  EXPECT_EQ(count("orders"), 0);
  for (const std::string& key :
       {std::string(16, 'K'), std::string(64, '9'), std::string("a-b-c-d-e-f-g-h-i")}) {
    nlohmann::json body = sale(nullptr);
    body["booking_key"] = key;
    Envelope booked = deal(body);
    EXPECT_EQ(booked.code, 0) << key << " " << booked.msg;
  }
}

}  // namespace
}  // namespace tolvane::testing
