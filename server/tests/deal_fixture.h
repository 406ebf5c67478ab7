#pragma once
// A demo service with a small cart's worth of known data for deal tests:
// two goods items with little stock, a service item, a member with balance,
// points and coupons, and points that pay 1 yuan per 100.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>
#include <vector>

#include <ctime>
#include <string>

#include <fmt/format.h>

#include "support/server_process.h"

namespace tolvane::testing {

class DealFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    token = sign_in(server, kOwnerMobile, kDemoPassword);
    store_id = db.integer("SELECT store_id FROM users WHERE mobile = ?", {kOwnerMobile});
    brand_id = db.integer("SELECT brand_id FROM stores WHERE id = ?", {std::to_string(store_id)});
    goods = add_product(1, "测试洗发水", 10000, "8000", 5);
    scarce = add_product(1, "限量发膜", 2000, "NULL", 1);
    service = add_product(2, "测试剪发", 5000, "NULL", 0);
    member = add_member(brand_id, "13900000009", 3000, 500);
    coupon = give_coupon(member, 2, 1000, 0);
    Envelope saved = save_points_rules(nlohmann::json::object());
    ASSERT_EQ(saved.code, 0) << saved.msg;
  }

  // The store's points rules: a yuan a point for every kind of payment and
  // 100 points a yuan as cash, with `changed` over them.
  Envelope save_points_rules(const nlohmann::json& changed) const {
    nlohmann::json rules = {{"is_enable", 1}, {"apply_card", 1},  {"consume", 1},    {"deduct_card", 1},
                            {"wemall", 1},    {"cash_enable", 1}, {"cash_rate", 100}};
    rules.update(changed);
    return server.post("/api/store/setting/integral/form", rules, token);
  }

  std::int64_t add_product(int type, const std::string& name, std::int64_t price,
                           const std::string& member_price, std::int64_t stock) const {
    db.exec(fmt::format("INSERT INTO products (store_id, type, name, price, member_price, stock, created_at, "
                        "updated_at) VALUES ({}, {}, ?, {}, {}, {}, 0, 0)",
                        store_id, type, price, member_price, stock),
            {name});
    return db.integer("SELECT MAX(id) FROM products");
  }
  std::int64_t add_member(std::int64_t brand, const std::string& mobile, std::int64_t balance,
                          std::int64_t integral) const {
    std::int64_t store = db.integer("SELECT MIN(id) FROM stores WHERE brand_id = ?", {std::to_string(brand)});
    db.exec(
        fmt::format("INSERT INTO members (brand_id, store_id, name, mobile, balance, integral, created_at, "
                    "updated_at) VALUES ({}, {}, '测试会员', ?, {}, {}, 0, 0)",
                    brand, store, balance, integral),
        {mobile});
    return db.integer("SELECT MAX(id) FROM members");
  }
  // A copy of a new template for the member, valid from yesterday for a day
  // past `expire_in_days` (negative: already expired).
  std::int64_t give_coupon(std::int64_t to, int type, std::int64_t value, std::int64_t min_amount,
                           int expire_in_days = 30) const {
    db.exec(
        fmt::format("INSERT INTO coupon_templates (store_id, name, type, value, min_amount, created_at) "
                    "VALUES ({}, '测试券', {}, {}, {}, 0)",
                    store_id, type, value, min_amount));
    std::int64_t tpl = db.integer("SELECT MAX(id) FROM coupon_templates");
    std::int64_t now_s = static_cast<std::int64_t>(std::time(nullptr));
    db.exec(
        fmt::format("INSERT INTO member_coupons (store_id, coupon_id, member_id, received_at, expire_at) "
                    "VALUES ({}, {}, {}, 0, {})",
                    store_id, tpl, to, (now_s + std::int64_t{expire_in_days} * 86400) * 1000));
    return db.integer("SELECT MAX(id) FROM member_coupons");
  }

  struct Tally {
    int booked = 0, short_of_balance = 0, other = 0;
  };
  // Sends `body` as `count` commits at once, each on a connection of its own,
  // spread over `ports` in turn; tallies the answers.
  Tally commit_at_once(const nlohmann::json& body, int count, const std::vector<int>& ports) const {
    const std::string text = body.dump();
    std::atomic<int> booked = 0, short_of_balance = 0, other = 0;
    std::vector<std::thread> cashiers;
    for (int i = 0; i < count; ++i)
      cashiers.emplace_back([&, port = ports[static_cast<std::size_t>(i) % ports.size()]] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(30, 0);
        auto answer = client.Post("/api/store/deal/normal", {{"Authorization", "Bearer " + token}}, text,
                                  "application/json");
        if (!answer) return void(++other);
        auto envelope = nlohmann::json::parse(answer->body);
        if (envelope["code"] == 0)
          ++booked;
        else if (envelope["msg"] == "会员余额不足")
          ++short_of_balance;
        else
          ++other;
      });
    for (std::thread& t : cashiers) t.join();
    return {booked, short_of_balance, other};
  }

  Envelope deal(const nlohmann::json& body) const {
    return server.post("/api/store/deal/normal", body, token);
  }

  nlohmann::json line(std::int64_t id, std::int64_t number) const {
    return {{"id", id},
            {"price", "0"},
            {"number", number},
            {"staffs", nlohmann::json::array()},
            {"is_custom_price", false}};
  }
  nlohmann::json member_ref(const std::string& balance) const {
    return {{"id", member}, {"name", "测试会员"}, {"mobile", "13900000009"}, {"balance", balance}};
  }

  std::int64_t count(const std::string& table) const { return db.integer("SELECT COUNT(*) FROM " + table); }
  // Movement rows of the fixture's member (the demo members have their own).
  std::int64_t member_moves(const std::string& table) const {
    return db.integer(fmt::format("SELECT COUNT(*) FROM {} WHERE member_id = {}", table, member));
  }
  std::int64_t member_value(const std::string& column) const {
    return db.integer(fmt::format("SELECT {} FROM members WHERE id = {}", column, member));
  }
  std::int64_t stock(std::int64_t product) const {
    return db.integer(fmt::format("SELECT stock FROM products WHERE id = {}", product));
  }

  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
  DbPeek db{dir.path() / "store.db"};
  std::string token;
  std::int64_t store_id = 0, brand_id = 0, goods = 0, scarce = 0, service = 0, member = 0, coupon = 0;
};

}  // namespace tolvane::testing
