// Members: the form's rules on the service, brand-wide uniqueness, search,
// paging, the trash, and that members cross the stores of one brand only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "db/substring_search.h"
#include "support/server_process.h"

namespace tolvane::testing {
namespace {

// Each test starts its own server on a fresh database file and reads that file directly. dir comes
// first because members are built in declaration order.
class MemberTest : public ::testing::Test {
 protected:
  // Signs in as the owner before each test.
  void SetUp() override { token = sign_in(server, kOwnerMobile, kDemoPassword); }

  // Without an id the form creates a member; with one it edits that member.
  Envelope save(nlohmann::json member) const { return server.post("/api/store/member/form", member, token); }
  // Lists as the owner unless another token is given in as.
  Envelope list(nlohmann::json query, const std::string& as = {}) const {
    return server.post("/api/store/member/list", query, as.empty() ? token : as);
  }
  // Only live members count. For a mobile with no live member this gives 0, which the checks after
  // a refusal rely on.
  std::int64_t id_of(const std::string& mobile) const {
    return db.integer("SELECT id FROM members WHERE mobile = ? AND deleted_at IS NULL", {mobile});
  }

  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
  DbPeek db{dir.path() / "store.db"};
  std::string token;
};

TEST_F(MemberTest, FormRulesAreCheckedByTheService) {
  // A body the service accepts. Each case changes one field of it, so that field alone is refused.
  nlohmann::json good = {{"name", "林晓"},   {"mobile", "13912345678"},  {"gender", "2"},
                         {"number", "A001"}, {"birthday", "1990-02-28"}, {"remark", "老客户"}};
  struct Case {
    std::string name;
    nlohmann::json patch;
    std::string msg;
  };
  // The long name and remark have eleven characters, one past the ten allowed. The last cases are
  // refused by type: a mobile sent as a number, an id of 2^64 − 1 beyond a signed 64-bit integer,
  // and control characters in text.
  for (const Case& c : std::vector<Case>{
           {"no name", {{"name", "  "}}, "请输入会员姓名"},
           {"long name", {{"name", "一二三四五六七八九十一"}}, "会员姓名最多 10 个字"},
           {"no mobile", {{"mobile", ""}}, "请输入会员手机号"},
           {"short mobile", {{"mobile", "1391234567"}}, "手机号格式不正确，请输入 11 位大陆手机号"},
           {"landline", {{"mobile", "02112345678"}}, "手机号格式不正确，请输入 11 位大陆手机号"},
           {"long card", {{"number", "ABCDEFGHIJK"}}, "会员卡号最多 10 个字"},
           {"long remark", {{"remark", "一二三四五六七八九十一"}}, "备注最多 10 个字"},
           {"bad day", {{"birthday", "1990-02-30"}}, "生日格式应为 YYYY-MM-DD"},
           {"unknown grade", {{"grade_id", 999999}}, "会员等级不存在"},
           {"mobile as number", {{"mobile", 13912345678LL}}, "参数 mobile 格式错误，应为文本"},
           {"id past the signed range", {{"id", 18446744073709551615ULL}}, "参数 id 格式错误，应为整数"},
           {"right-to-left override in the name",
            {{"name", "林\u202e晓"}},
            "参数 name 格式错误，应为不含控制字符的文本"},
           {"control character in the remark",
            {{"remark", "老\x1b[31m客户"}},
            "参数 remark 格式错误，应为不含控制字符的文本"},
       }) {
    SCOPED_TRACE(c.name);
    nlohmann::json body = good;
    body.update(c.patch);
    Envelope refused = save(body);
    EXPECT_EQ(refused.code, 400);
    EXPECT_EQ(refused.msg, c.msg);
  }
  // No refused body saved a member.
  EXPECT_EQ(id_of("13912345678"), 0);
  // Looks up one of the brand's own grades by name, so the grade_id is valid.
  std::int64_t grade = db.integer("SELECT id FROM member_grade WHERE name = '金卡会员'");
  good["grade_id"] = grade;
  ASSERT_EQ(save(good).code, 0);
  Envelope detail = server.post("/api/store/member/detail", {{"id", id_of("13912345678")}}, token);
  ASSERT_EQ(detail.code, 0) << detail.msg;
  EXPECT_EQ(detail.data["name"], "林晓");
  // The gender comes back as the text "2" and the balance as text with two decimals.
  EXPECT_EQ(detail.data["gender"], "2");
  EXPECT_EQ(detail.data["grade"]["name"], "金卡会员");
  EXPECT_EQ(detail.data["balance"], "0.00");
  EXPECT_EQ(detail.data["birthday"], "1990-02-28");
}

TEST_F(MemberTest, MobileAndCardNumberAreUniqueWithinTheBrand) {
  ASSERT_EQ(save({{"name", "甲"}, {"mobile", "13911110000"}, {"number", "CARD1"}}).code, 0);
  Envelope same_mobile = save({{"name", "乙"}, {"mobile", "13911110000"}});
  EXPECT_EQ(same_mobile.code, 400);
  EXPECT_EQ(same_mobile.msg, "该手机号已被其他会员使用");
  Envelope same_card = save({{"name", "乙"}, {"mobile", "13911110001"}, {"number", "CARD1"}});
  EXPECT_EQ(same_card.msg, "该会员卡号已被其他会员使用");
  // Editing keeps the member's own mobile and card number.
  std::int64_t id = id_of("13911110000");
  // The uniqueness check leaves out the member being edited, so saving its own mobile and card
  // number again passes.
  EXPECT_EQ(save({{"id", id}, {"name", "甲改"}, {"mobile", "13911110000"}, {"number", "CARD1"}}).code, 0);
  ASSERT_EQ(save({{"name", "乙"}, {"mobile", "13911110001"}}).code, 0);
  // Editing one member to another member's mobile is refused just like a new member with it.
  Envelope steal = save({{"id", id_of("13911110001")}, {"name", "乙"}, {"mobile", "13911110000"}});
  EXPECT_EQ(steal.msg, "该手机号已被其他会员使用");
  // The mobile stays on one row.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM members WHERE mobile = '13911110000'"), 1);
}

TEST_F(MemberTest, SearchFindsByNameMobileAndCardNumberAndPages) {
  // Names run from 测试0 to 测试11, mobiles from 15955551000 to 15955551011 and card numbers from T100
  // to T111.
  for (int i = 0; i < 12; ++i)
    ASSERT_EQ(save({{"name", "测试" + std::to_string(i)},
                    {"mobile", "1595555" + std::to_string(1000 + i)},
                    {"number", "T" + std::to_string(100 + i)}})
                  .code,
              0);
  struct Case {
    std::string words;
    std::int64_t total;
  };
  // "T10" matches T100 to T109, and "55551" is in every mobile. "\"测试" and "%" find nothing, so a
  // quote and a percent sign are matched as plain characters.
  for (const Case& c : std::vector<Case>{{"测试", 12},
                                         {"测试1", 3},  // 测试1, 测试10, 测试11
                                         {"1595555", 12},
                                         {"15955551011", 1},
                                         {"1011", 1},  // last digits of a mobile
                                         {"T10", 10},
                                         {"t10", 10},  // letters in either case
                                         // Words of any length match anywhere.
                                         {"试10", 1},
                                         {"55551", 12},
                                         {"111", 1},  // T111
                                         {"试1", 3},
                                         {"试", 12},
                                         {"t1", 12},
                                         {"nobody", 0},
                                         {"\"测试", 0},
                                         {"客", 0},
                                         {"%", 0}}) {
    SCOPED_TRACE(c.words);
    Envelope found = list({{"page", 1},
                           {"pageSize", 10},
                           {"words", c.words},
                           {"created_at", nlohmann::json::array()},
                           {"trashed", 0}});
    ASSERT_EQ(found.code, 0) << found.msg;
    EXPECT_EQ(found.data["total"], c.total);
    // A page holds at most ten, so a total of 12 lists ten.
    EXPECT_EQ(found.data["list"].size(), std::min<std::int64_t>(c.total, 10));
  }
  // Page 2 holds the last 2 of 12.
  Envelope page2 = list({{"page", 2}, {"pageSize", 10}, {"words", "测试"}});
  ASSERT_EQ(page2.data["list"].size(), 2u);
  // Newest first: the two oldest are on the last page.
  EXPECT_EQ(page2.data["list"][1]["name"], "测试0");
  EXPECT_EQ(page2.data["list"][0]["mobile"], "15955551001");

  Envelope today = list({{"words", "测试"}, {"created_at", {"2000-01-01", "2999-12-31"}}});
  EXPECT_EQ(today.data["total"], 12);
  // A created_at range may end with a time of day; one lying in 2000 finds none.
  Envelope past = list({{"words", "测试"}, {"created_at", {"2000-01-01", "2000-01-02 12:00:00"}}});
  EXPECT_EQ(past.data["total"], 0);
  // The search follows an edit at once.
  ASSERT_EQ(save({{"id", id_of("15955551011")}, {"name", "改名的客人"}, {"mobile", "15955551011"}}).code, 0);
  // Words of three and two characters inside the new name match, and the old name no longer does.
  // "试" now finds 11.
  EXPECT_EQ(list({{"words", "名的客"}}).data["total"], 1);
  EXPECT_EQ(list({{"words", "名的"}}).data["total"], 1);
  EXPECT_EQ(list({{"words", "测试11"}}).data["total"], 0);
  EXPECT_EQ(list({{"words", "试"}}).data["total"], 11);
  // Values that are not dates are refused with 400.
  EXPECT_EQ(list({{"created_at", {"yesterday", "today"}}}).code, 400);
}

// Whatever its length, a search finds what testing every live member of the
// brand would: its count and its first page, newest first, for a user who
// may search mobiles and for one who may not.
TEST_F(MemberTest, SearchesOfAnyLengthFindWhatTestingEveryMemberFinds) {
  // Odd-numbered members share one name of Latin letters and CJK text; even ones get 李小 and their
  // index. Mobiles step by 7 from 15955551000, and every third member gets a card number from Vt90
  // upward.
  for (int i = 0; i < 12; ++i)
    ASSERT_EQ(save({{"name", i % 2 ? "Amy测试" : "李小" + std::to_string(i)},
                    {"mobile", "1595555" + std::to_string(1000 + i * 7)},
                    {"number", i % 3 ? "" : "Vt" + std::to_string(90 + i)}})
                  .code,
              0);
  // Deletes the member with mobile 15955551007 (index 1), which must no longer be found.
  ASSERT_EQ(server.post("/api/store/member/destroy", {{"id", id_of("15955551007")}}, token).code, 0);
  // The cashier stands for a user whose searches leave mobiles out.
  std::string cashier = sign_in(server, kCashierMobile, kDemoPassword);
  // Computes the answer by testing every live member of the owner's brand with LIKE, highest id
  // first. The mobile is tested only when mobiles are searched.
  auto expected = [&](const std::string& words, bool mobiles) {
    std::string pattern = db::like_contains(words);
    // The pattern is lowered here and name and number through lower(), so letters match in either
    // case. std::tolower on each byte leaves non-ASCII bytes as they are.
    std::ranges::transform(pattern, pattern.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string sql =
        "SELECT id FROM members WHERE deleted_at IS NULL AND brand_id = (SELECT s.brand_id FROM stores s "
        "JOIN users u ON u.store_id = s.id WHERE u.mobile = ?) AND (lower(name) LIKE ? ESCAPE '\\' "
        "OR lower(number) LIKE ? ESCAPE '\\'";
    db::Params params{std::string(kOwnerMobile), pattern, pattern};
    if (mobiles) {
      sql += " OR mobile LIKE ? ESCAPE '\\'";
      params.emplace_back(pattern);
    }
    auto rows = db.database().query(sql + ") ORDER BY id DESC", params);
    std::vector<std::int64_t> ids;
    for (const db::Row& row : rows.value()) ids.push_back(row.integer("id"));
    return ids;
  };
  // The words cover one, two and more characters: digits, letters in either case, CJK text and a
  // percent sign.
  for (std::string words : {"0", "9", "01", "59", "55", "李", "小1", "a", "AM", "t9", "V", "vip", "测试",
                            "9555", "amy测", "客", "%"}) {
    for (bool mobiles : {true, false}) {
      SCOPED_TRACE(words + (mobiles ? " with mobiles" : " without"));
      std::vector<std::int64_t> all = expected(words, mobiles);
      // The owner searches mobiles and the cashier does not.
      Envelope found = list({{"page", 1}, {"pageSize", 10}, {"words", words}}, mobiles ? token : cashier);
      ASSERT_EQ(found.code, 0) << found.msg;
      EXPECT_EQ(found.data["total"], all.size());
      std::vector<std::int64_t> page;
      for (const auto& row : found.data["list"]) page.push_back(row["id"].get<std::int64_t>());
      // Only the first page of ten is compared with the list.
      all.resize(std::min<std::size_t>(all.size(), 10));
      EXPECT_EQ(page, all);
    }
  }
}

TEST_F(MemberTest, SearchCountsAMemberOnceAndPagesNewestFirstUnderAndOverTheBound) {
  // Name, card number and mobile all hold "88": one member, not three.
  ASSERT_EQ(save({{"name", "88号客人"}, {"mobile", "19912348800"}, {"number", "A88"}}).code, 0);
  // One member holds "88" in its name, mobile and card number and is still counted once.
  Envelope once = list({{"words", "88"}});
  ASSERT_EQ(once.code, 0) << once.msg;
  EXPECT_EQ(once.data["total"], 1);
  EXPECT_EQ(once.data["total_more"], false);

  // More matches than are counted: the page is still the newest ones, for a
  // short word and a trigram alike. Fewer: counted exactly and paged newest
  // first, to the last partial page and past it.
  db.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10005) "
      "INSERT INTO members (brand_id, store_id, name, mobile, mobile_rev, number, created_at, updated_at) "
      "SELECT s.brand_id, s.id, '卢家氏' || CAST(n.i AS TEXT), '', '', '', n.i, n.i FROM n "
      "JOIN stores s ON s.id = (SELECT store_id FROM users WHERE mobile = ?)",
      {kOwnerMobile});
  struct Case {
    std::string words;
    int trashed, page;
    std::int64_t total;
    bool more;
    std::vector<std::string> names;  // of the page, in the list's order
  };
  auto names = [](std::initializer_list<int> numbers) {
    std::vector<std::string> all;
    for (int n : numbers) all.push_back("卢家氏" + std::to_string(n));
    return all;
  };
  // Lists three per page for each case and checks the total, the total_more flag and the names in
  // order.
  auto check = [&](const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.words + " trashed " + std::to_string(c.trashed) + " page " + std::to_string(c.page));
      Envelope found = list({{"page", c.page}, {"pageSize", 3}, {"words", c.words}, {"trashed", c.trashed}});
      ASSERT_EQ(found.code, 0) << found.msg;
      EXPECT_EQ(found.data["total"], c.total);
      EXPECT_EQ(found.data["total_more"], c.more);
      std::vector<std::string> page;
      for (const auto& row : found.data["list"]) page.push_back(row["name"]);
      EXPECT_EQ(page, c.names);
    }
  };
  // "家氏100" is in 100, 1000..1009 and 10000..10005: 17 members.
  check({{"卢", 0, 2, 10000, true, names({10002, 10001, 10000})},
         {"卢家氏", 0, 2, 10000, true, names({10002, 10001, 10000})},
         {"家氏100", 0, 1, 17, false, names({10005, 10004, 10003})},
         {"家氏100", 0, 4, 17, false, names({1006, 1005, 1004})},
         {"家氏100", 0, 6, 17, false, names({1000, 100})},
         {"家氏100", 0, 7, 17, false, {}}});
  // The trash: the oldest of them deleted last, so listed first.
  db.exec("UPDATE members SET deleted_at = 50000 - created_at WHERE name LIKE '卢家氏100%'");
  // With those 17 in the trash no live member matches "家氏100". "卢家氏" falls to 10005 − 17 = 9988,
  // under the cap, so its count is exact and its newest live match is 卢家氏9999.
  check({{"家氏100", 1, 1, 17, false, names({100, 1000, 1001})},
         {"家氏100", 0, 1, 0, false, {}},
         {"卢家氏", 0, 1, 9988, false, names({9999, 9998, 9997})}});
}

TEST_F(MemberTest, TrashKeepsDeletedMembersAndRestoreChecksTheMobile) {
  ASSERT_EQ(save({{"name", "旧客"}, {"mobile", "13922220000"}}).code, 0);
  std::int64_t id = id_of("13922220000");
  // Deleting moves the member to the trash; a second delete finds no live member and gets 404.
  ASSERT_EQ(server.post("/api/store/member/destroy", {{"id", id}}, token).code, 0);
  EXPECT_EQ(server.post("/api/store/member/destroy", {{"id", id}}, token).code, 404);
  EXPECT_EQ(list({{"words", "旧客"}, {"trashed", 0}}).data["total"], 0);
  Envelope trash = list({{"words", "旧客"}, {"trashed", 1}});
  ASSERT_EQ(trash.data["total"], 1);
  // A trashed member's deleted_at comes back as text.
  EXPECT_TRUE(trash.data["list"][0]["deleted_at"].is_string());
  // Editing a deleted member is refused; its mobile is free for a new one.
  EXPECT_EQ(save({{"id", id}, {"name", "旧客"}, {"mobile", "13922220000"}}).code, 404);
  ASSERT_EQ(save({{"name", "新客"}, {"mobile", "13922220000"}}).code, 0);
  // Restoring would give the mobile two live members, so it is refused.
  Envelope blocked = server.post("/api/store/member/restore", {{"id", id}}, token);
  EXPECT_EQ(blocked.code, 400);
  EXPECT_EQ(blocked.msg, "该会员的手机号已被其他会员使用，无法恢复");
  // Deleting the new holder frees the mobile again, and the restore goes through.
  ASSERT_EQ(server.post("/api/store/member/destroy", {{"id", id_of("13922220000")}}, token).code, 0);
  ASSERT_EQ(server.post("/api/store/member/restore", {{"id", id}}, token).code, 0);
  EXPECT_EQ(list({{"words", "旧客"}}).data["total"], 1);
  // A restored member is live, so restoring it again gets 404.
  EXPECT_EQ(server.post("/api/store/member/restore", {{"id", id}}, token).code, 404);
}

TEST_F(MemberTest, MembersAreSharedByTheBrandsStoresOnly) {
  ASSERT_EQ(save({{"name", "连锁客"}, {"mobile", "13933330000"}}).code, 0);
  std::int64_t id = id_of("13933330000");
  ASSERT_EQ(server.post("/api/store/product/form", {{"name", "总店专卖"}, {"price", "9.90"}}, token).code, 0);

  // Opens a second session of the same owner and switches it to the brand's branch store.
  std::string branch_token = sign_in(server, kOwnerMobile, kDemoPassword);
  std::int64_t branch = db.integer("SELECT id FROM stores WHERE name = 'Tolvane 分店'");
  ASSERT_EQ(server.post("/api/store/account/switch-store", {{"store_id", branch}}, branch_token).code, 0);
  // The branch sees the member and its detail.
  EXPECT_EQ(list({{"words", "连锁客"}}, branch_token).data["total"], 1);
  EXPECT_EQ(server.post("/api/store/member/detail", {{"id", id}}, branch_token).code, 0);
  // The branch cannot register the same mobile again ...
  EXPECT_EQ(save({{"name", "重复"}, {"mobile", "13933330000"}}).msg, "该手机号已被其他会员使用");
  // ... but keeps its own products.
  EXPECT_EQ(server.post("/api/store/product/list", {{"words", "总店专卖"}}, branch_token).data["total"], 0);

  // A new owner registers a store of another brand.
  Envelope other = register_store(server, db, "13900000002", "别家店", "secret99");
  ASSERT_EQ(other.code, 0) << other.msg;
  std::string other_token = other.data["token"];
  // The other brand can neither find, show nor delete this member.
  EXPECT_EQ(list({{"words", "连锁客"}}, other_token).data["total"], 0);
  EXPECT_EQ(server.post("/api/store/member/detail", {{"id", id}}, other_token).code, 404);
  EXPECT_EQ(server.post("/api/store/member/destroy", {{"id", id}}, other_token).code, 404);
  // Another brand may hold the same mobile for its own member.
  EXPECT_EQ(
      server.post("/api/store/member/form", {{"name", "别家客"}, {"mobile", "13933330000"}}, other_token)
          .code,
      0);
  // The new brand's grade list is empty, while the owner's brand lists four.
  EXPECT_EQ(server.post("/api/store/member/grade/list", {{"base", true}}, other_token).data.size(), 0u);
  EXPECT_EQ(server.post("/api/store/member/grade/list", {{"base", true}}, token).data.size(), 4u);
}

}  // namespace
}  // namespace tolvane::testing
