// Products, categories and units of one store: the form's rules, filters,
// edits that leave out fields, and category deletion.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/server_process.h"

namespace tolvane::testing {
namespace {

class ProductTest : public ::testing::Test {
 protected:
  // Runs after every member is built, so the server is already up; the owner's token is what
  // `call` and `create` send unless a test passes another.
  void SetUp() override { token = sign_in(server, kOwnerMobile, kDemoPassword); }

  // Each product route sits under `/api/store/product/` and is posted to with the owner's token;
  // with no body given, an empty JSON object is sent.
  Envelope call(const std::string& path, const nlohmann::json& body = nlohmann::json::object()) const {
    return server.post("/api/store/product/" + path, body, token);
  }
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros return void and cannot be used in
  // a function that returns a value; a refused save still records a failure with its message and
  // returns 0, since `value` falls back when `data` has no `id`.
  std::int64_t create(nlohmann::json product) const {
    Envelope saved = call("form", product);
    EXPECT_EQ(saved.code, 0) << saved.msg;
    return saved.data.value("id", 0);
  }

  // Members are built in declaration order, so `dir` must come before `server` and `db`, which
  // both take their database path from it.
  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
  // Opens the same file the server uses, so a test can read stored values and change rows directly
  // without going through the service.
  DbPeek db{dir.path() / "store.db"};
  std::string token;
};

// Each case starts from the valid body `good`, overrides one field, and expects code 400 with that
// field's exact message; the trace names the case that failed.
TEST_F(ProductTest, FormRulesAreCheckedByTheService) {
  nlohmann::json good = {{"type", 1}, {"name", "护手霜"}, {"price", "19.90"}};
  struct Case {
    std::string name;
    nlohmann::json patch;
    std::string msg;
  };
  // The float case sends the double closest to 0.1 + 0.2, which is not exactly 0.30, so it counts
  // as having more than two decimals; 999999 is an id the fresh store has no category for.
  for (const Case& c : std::vector<Case>{
           {"no name", {{"name", ""}}, "请输入产品名称"},
           {"long name", {{"name", std::string(31, 'x')}}, "产品名称最多 30 个字"},
           {"long barcode", {{"bar_code", std::string(31, '1')}}, "产品条码最多 30 个字"},
           {"no price", {{"price", nullptr}}, "请输入产品价格"},
           {"three decimals", {{"price", "1.999"}}, "产品价格最多两位小数"},
           {"negative", {{"price", -1}}, "产品价格格式不正确"},
           {"float noise", {{"member_price", 0.30000000000000004}}, "会员价最多两位小数"},
           {"bad kind", {{"type", 3}}, "产品类型只能是产品或服务"},
           {"fraction stock", {{"stock", 1.5}}, "库存应为整数"},
           {"points without price", {{"integral_switch", 1}}, "请输入兑换所需积分"},
           {"foreign category", {{"category_id", 999999}}, "产品分类不存在"},
           {"images not a list", {{"images", "a.png"}}, "产品图片地址格式错误"},
       }) {
    SCOPED_TRACE(c.name);
    nlohmann::json body = good;
    // `update` overwrites top-level keys only; `nullptr` keeps the `price` key with a null value
    // rather than removing it.
    body.update(c.patch);
    Envelope refused = call("form", body);
    EXPECT_EQ(refused.code, 400);
    EXPECT_EQ(refused.msg, c.msg);
  }
  // Prices may come as numbers or strings: 19.9 and "15" are both accepted.
  std::int64_t id = create({{"type", 1},
                            {"name", "护手霜"},
                            {"price", 19.9},
                            {"member_price", "15"},
                            {"stock", 8},
                            {"images", {"/uploads/1/a.png"}},
                            {"integral_switch", 1},
                            {"integral", 300}});
  Envelope detail = call("detail", {{"id", id}});
  ASSERT_EQ(detail.code, 0) << detail.msg;
  // Detail returns money as two-decimal strings ("19.9" becomes "19.90", "15" becomes "15.00"); a
  // cost price that was never sent comes back null, not "0.00".
  EXPECT_EQ(detail.data["price"], "19.90");
  EXPECT_EQ(detail.data["member_price"], "15.00");
  EXPECT_TRUE(detail.data["cost_price"].is_null());
  EXPECT_EQ(detail.data["stock"], 8);
  // The cover is the first entry of `images`.
  EXPECT_EQ(detail.data["cover"], "/uploads/1/a.png");
  // The table stores the price as an integer number of hundredths: 19.90 becomes 1990.
  EXPECT_EQ(db.integer("SELECT price FROM products WHERE id = ?", {std::to_string(id)}), 1990);
}

TEST_F(ProductTest, EditKeepsWhatTheRequestLeavesOut) {
  std::int64_t id =
      create({{"type", 1}, {"name", "洗面奶"}, {"price", "30"}, {"stock", 10}, {"subtitle", "温和"}});
  // The counter sells two meanwhile.
  db.exec("UPDATE products SET stock = 8 WHERE id = ?", {std::to_string(id)});
  // This edit sends only the name and price, but stock must stay at the 8 written directly to the
  // row and the subtitle must survive, so fields left out keep their stored values.
  ASSERT_EQ(call("form", {{"id", id}, {"name", "洁面乳"}, {"price", "32.5"}}).code, 0);
  Envelope detail = call("detail", {{"id", id}});
  EXPECT_EQ(detail.data["name"], "洁面乳");
  EXPECT_EQ(detail.data["stock"], 8);
  EXPECT_EQ(detail.data["subtitle"], "温和");
  // A stock value that is sent is written: 8 becomes 20.
  ASSERT_EQ(call("form", {{"id", id}, {"name", "洁面乳"}, {"price", "32.5"}, {"stock", 20}}).code, 0);
  EXPECT_EQ(call("detail", {{"id", id}}).data["stock"], 20);
  // A service is never counted in stock.
  ASSERT_EQ(call("form", {{"id", id}, {"type", 2}}).code, 0);
  // The edit above sent neither a name nor a price and was still accepted; switching to a service
  // clears the stock from 20 to 0.
  EXPECT_EQ(call("detail", {{"id", id}}).data["stock"], 0);
  // An unknown id gives 404, not a validation error, even though the body is otherwise valid.
  EXPECT_EQ(call("form", {{"id", 999999}, {"name", "x"}, {"price", 1}}).code, 404);
}

TEST_F(ProductTest, ListFiltersByWordsCategoryKindAndPoints) {
  Envelope made = call("category/form", {{"name", "测试分类"}, {"sort", "5"}});
  ASSERT_EQ(made.code, 0) << made.msg;
  // `sort` was sent as the string "5" and accepted.
  std::int64_t category = made.data["id"];
  // Three products to filter: a goods item in the new category with a barcode, a service with
  // points exchange on, and a goods item created with category -1 whose name holds an underscore.
  create({{"type", 1}, {"name", "甲商品"}, {"bar_code", "6901234"}, {"price", 1}, {"category_id", category}});
  create({{"type", 2}, {"name", "甲服务"}, {"price", 1}, {"integral_switch", 1}, {"integral", 10}});
  create({{"type", 1}, {"name", "乙商品_x"}, {"price", 1}, {"category_id", -1}});
  struct Case {
    std::string name;
    nlohmann::json query;
    std::int64_t total;
  };
  // Traced against the three products: "甲" matches two names, "69012" is the start of one barcode,
  // and "品_" appears only in "乙商品_x". The category holds one product, and -1 selects products
  // without a category. Of those, only the service contains "甲", and it is also the only type-2
  // product and the only one with points on.
  for (const Case& c : std::vector<Case>{
           {"name", {{"words", "甲"}}, 2},
           {"barcode", {{"words", "69012"}}, 1},
           {"name key of card redemption", {{"name", "甲服"}}, 1},
           {"underscore is literal", {{"words", "品_"}}, 1},
           {"category", {{"category_id", category}}, 1},
           {"uncategorised with words", {{"category_id", -1}, {"words", "甲"}}, 1},
           {"kind", {{"type", 2}, {"words", "甲"}}, 1},
           {"points only", {{"integral_switch", 1}}, 1},
       }) {
    SCOPED_TRACE(c.name);
    Envelope found = call("list", c.query);
    ASSERT_EQ(found.code, 0) << found.msg;
    EXPECT_EQ(found.data["total"], c.total);
  }
  // "商品" matches two products, so page 2 at two per page is empty; the response still echoes the
  // page and its size.
  Envelope paged = call("list", {{"page", 2}, {"pageSize", 2}, {"words", "商品"}});
  EXPECT_EQ(paged.data["perPage"], 2);
  EXPECT_EQ(paged.data["page"], 2);
  EXPECT_EQ(paged.data["list"].size(), 0u);
}

TEST_F(ProductTest, ALargeCatalogueIsCountedUpToTheBoundAndSaysThereIsMore) {
  const std::int64_t store = db.integer("SELECT store_id FROM users WHERE mobile = ?", {kOwnerMobile});
  // The recursive CTE yields i = 1..10001, so 10001 goods rows with price 100 are inserted for the
  // owner's store.
  db.exec(
      fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10001) "
                  "INSERT INTO products (store_id, type, name, price, created_at, updated_at) "
                  "SELECT {}, 1, 'bulk', 100, 0, 0 FROM n",
                  store));
  struct Case {
    const char* name;
    nlohmann::json query;
    std::int64_t total;
    bool more;
  };
  // With more than 10000 goods the total stops at 10000 and `total_more` is set; the bulk rows are
  // all type 1, so services matching "bulk" count 0 with no more.
  for (const Case& c : std::vector<Case>{{"goods beyond the bound", {{"type", 1}}, 10000, true},
                                         {"a few services", {{"type", 2}, {"words", "bulk"}}, 0, false}}) {
    SCOPED_TRACE(c.name);
    Envelope found = call("list", c.query);
    ASSERT_EQ(found.code, 0) << found.msg;
    EXPECT_EQ(found.data["total"], c.total);
    EXPECT_EQ(found.data["total_more"], c.more);
  }
}

TEST_F(ProductTest, DeletingACategoryLeavesItsProductsUncategorised) {
  std::int64_t category = call("category/form", {{"name", "临时分类"}}).data["id"];
  // Saving a second category under the same name is refused by name.
  EXPECT_EQ(call("category/form", {{"name", "临时分类"}}).msg, "分类名称已存在");
  // A name of only a space gets the empty-name message.
  EXPECT_EQ(call("category/form", {{"name", " "}}).msg, "请输入分类名称");
  std::int64_t id = create({{"name", "归类品"}, {"price", 2}, {"category_id", category}});
  std::int64_t gone = create({{"name", "已删品"}, {"price", 2}, {"category_id", category}});
  // The destroyed product gives 404 from then on; it is removed before the category goes.
  ASSERT_EQ(call("destroy", {{"id", gone}}).code, 0);
  EXPECT_EQ(call("detail", {{"id", gone}}).code, 404);
  ASSERT_EQ(call("category/destroy", {{"id", category}}).code, 0);
  // Destroying the same category again gives 404.
  EXPECT_EQ(call("category/destroy", {{"id", category}}).code, 404);
  Envelope detail = call("detail", {{"id", id}});
  // The remaining product now has a null `category_id` and is found by the -1 (no category)
  // filter.
  EXPECT_TRUE(detail.data["category_id"].is_null());
  EXPECT_EQ(call("list", {{"category_id", -1}, {"words", "归类品"}}).data["total"], 1);
  // The deleted category no longer appears in the category list.
  for (const auto& c : call("category/list").data) EXPECT_NE(c["id"], category);
}

TEST_F(ProductTest, CategoriesSortAndUnitsKeepTheirNames) {
  // A sort of -1 must place the new category first in the list.
  ASSERT_EQ(call("category/form", {{"name", "靠前"}, {"sort", -1}}).code, 0);
  EXPECT_EQ(call("category/list").data[0]["name"], "靠前");
  Envelope unit = call("unit/form", {{"name", "支"}});
  ASSERT_EQ(unit.code, 0) << unit.msg;
  std::int64_t id = unit.data["id"];
  // Renaming a unit from "支" to "根" keeps its id; adding another "根" is then refused as a
  // duplicate.
  ASSERT_EQ(call("unit/form", {{"id", id}, {"name", "根"}}).code, 0);
  EXPECT_EQ(call("unit/form", {{"name", "根"}}).msg, "单位名称已存在");
  EXPECT_EQ(call("unit/form", {{"name", ""}}).msg, "请输入单位名称");
  bool found = false;
  // Set only if some listed unit has both this id and the new name.
  for (const auto& u : call("unit/list").data) found = found || (u["id"] == id && u["name"] == "根");
  EXPECT_TRUE(found);
  ASSERT_EQ(call("unit/destroy", {{"id", id}}).code, 0);
  // Destroying the same unit again gives 404.
  EXPECT_EQ(call("unit/destroy", {{"id", id}}).code, 404);
}

}  // namespace
}  // namespace tolvane::testing
