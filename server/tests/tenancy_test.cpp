// Stores of one brand against another brand's: nothing crosses over.
#include <gtest/gtest.h>

#include "support/server_process.h"

namespace tolvane::testing {
namespace {

// Each test starts a demo service, registers a second store under a new mobile, and signs in as
// the demo owner, so two brands exist side by side.
class TenancyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Envelope registered = register_store(server, db, "13900000002", "另一家店", "secret99");
    ASSERT_EQ(registered.code, 0) << registered.msg;
    // The registration reply carries a token, so the new store needs no separate sign-in.
    other_token = registered.data["token"];
    owner_token = sign_in(server, kOwnerMobile, kDemoPassword);
    other_store_id = db.integer("SELECT store_id FROM users WHERE mobile = '13900000002'");
  }

  static std::set<std::int64_t> ids(const Envelope& list) {
    std::set<std::int64_t> out;
    for (const auto& store : list.data) out.insert(store["id"].get<std::int64_t>());
    return out;
  }

  TempDir dir;
  // Members initialise in declaration order, so the directory exists before the service starts and
  // is removed only after the service and the peek are gone. demo defaults to true, which seeds
  // the owner, the cashier and the two Tolvane stores used below.
  ServerProcess server{{.db = dir.path() / "store.db"}};
  DbPeek db{dir.path() / "store.db"};
  std::string owner_token, other_token;
  std::int64_t other_store_id = 0;
};

TEST_F(TenancyTest, BrandStoresListOnlyTheCallersBrand) {
  std::set<std::int64_t> demo = ids(server.post("/api/store/account/brand-stores", {}, owner_token));
  std::set<std::int64_t> other = ids(server.post("/api/store/account/brand-stores", {}, other_token));
  // The demo brand has two stores, while the new registration forms a brand holding only its own
  // store.
  EXPECT_EQ(demo.size(), 2u);
  EXPECT_EQ(other, std::set<std::int64_t>{other_store_id});
  EXPECT_FALSE(demo.contains(other_store_id));
}

TEST_F(TenancyTest, SwitchingToAnotherBrandsStoreAnswersNotFound) {
  Envelope refused =
      server.post("/api/store/account/switch-store", {{"store_id", other_store_id}}, owner_token);
  // Another brand's store answers the same 404 as an id that does not exist, and the session stays
  // on its own store.
  EXPECT_EQ(refused.code, 404);
  EXPECT_EQ(refused.msg, "门店不存在");
  EXPECT_EQ(server.post("/api/store/auth/info", {}, owner_token).data["store"]["name"], "Tolvane 旗舰店");
  Envelope missing = server.post("/api/store/account/switch-store", {{"store_id", 999999}}, owner_token);
  EXPECT_EQ(missing.code, 404);
}

TEST_F(TenancyTest, BrandAdministratorSwitchesWithinTheBrand) {
  std::int64_t branch = db.integer("SELECT id FROM stores WHERE name = 'Tolvane 分店'");
  Envelope switched = server.post("/api/store/account/switch-store", {{"store_id", branch}}, owner_token);
  ASSERT_EQ(switched.code, 0) << switched.msg;
  EXPECT_EQ(switched.data["store"]["name"], "Tolvane 分店");
  EXPECT_EQ(server.post("/api/store/auth/info", {}, owner_token).data["store"]["id"], branch);
  // The switch belongs to this session only.
  std::string fresh = sign_in(server, kOwnerMobile, kDemoPassword);
  EXPECT_EQ(server.post("/api/store/auth/info", {}, fresh).data["store"]["name"], "Tolvane 旗舰店");
}

TEST_F(TenancyTest, OnlyBrandAdministratorsSwitch) {
  std::string cashier = sign_in(server, kCashierMobile, kDemoPassword);
  std::int64_t branch = db.integer("SELECT id FROM stores WHERE name = 'Tolvane 分店'");
  Envelope refused = server.post("/api/store/account/switch-store", {{"store_id", branch}}, cashier);
  // The cashier is refused with 403 and sees only its own store in the brand list.
  EXPECT_EQ(refused.code, 403);
  EXPECT_EQ(server.post("/api/store/account/brand-stores", {}, cashier).data.size(), 1u);
}

}  // namespace
}  // namespace tolvane::testing
