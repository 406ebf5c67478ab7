// The member import against crafted workbooks: good rows, duplicates of the
// brand and of the file itself, each kind of bad row, and broken files.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "modules/member_import/import_rows.h"
#include "modules/member_import/xlsx.h"
#include "support/server_process.h"
#include "upload_client.h"

namespace tolvane::testing {
namespace {

using member_import::Cell;
using Rows = std::vector<std::vector<Cell>>;

// Builds a row of cells whose second field is false, the form every row here uses for typed text;
// number cells, as in numeric_row, set it to true instead.
std::vector<Cell> texts(const std::vector<std::string>& values) {
  std::vector<Cell> cells;
  for (const std::string& v : values) cells.push_back({v, false});
  return cells;
}

// Puts the template's column names in front as row 1, so a data row's sheet row number is its
// index in the passed rows plus two, the numbering the failure list reports.
Rows with_header(Rows rows) {
  rows.insert(rows.begin(), texts(member_import::kTemplateColumns));
  return rows;
}

// With shared_strings false the text is written inline in the cells instead of in a shared table.
// If writing fails, EXPECT_TRUE records it and the bytes are empty, so the test goes on and the
// upload fails.
std::string workbook(const Rows& rows, bool shared_strings = true) {
  auto bytes = member_import::write_xlsx(rows, "Sheet1", shared_strings);
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or("");
}

// Each test starts its own server on a database file in a fresh temporary directory and reads that
// same file directly. dir is declared first because members are built in declaration order and
// both server and db need its path.
class MemberImportTest : public ::testing::Test {
 protected:
  // Every upload below goes as the owner, whose token is taken once here.
  void SetUp() override { token = sign_in(server, kOwnerMobile, kDemoPassword); }
  // The file name travels with the bytes because the service checks its extension, as the
  // old-format case shows.
  Envelope import(const std::string& bytes, const std::string& name = "members.xlsx") const {
    return post_file(server, "/api/store/member/import", bytes, name, token);
  }

  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
  DbPeek db{dir.path() / "store.db"};
  std::string token;
};

TEST_F(MemberImportTest, ImportsGoodRowsSkipsDuplicatesAndNamesEachBadRow) {
  // This row mixes typed and numeric cells, so the reader must turn the numbers (mobile, birthday,
  // balance) back into the text the rules check.
  std::vector<Cell> numeric_row = texts({"李四"});
  numeric_row.push_back({"13600000002", true});
  numeric_row.push_back({"女", false});
  numeric_row.push_back({"", false});
  numeric_row.push_back({"", false});
  numeric_row.push_back({"32874", true});  // 1990-01-01 as a day number
  numeric_row.push_back({"0", true});
  // With the header as row 1 these are rows 2 to 17. Row 17 is blank and not counted, which leaves
  // 15: rows 2 and 3 are created, 4 to 6 skipped as duplicates and 7 to 16 fail.
  Rows rows = with_header({
      texts({"张三", "13600000001", "男", "P001", "金卡会员", "1990-01-02", "100.5", "洗车:3；打蜡：2",
             "老客户"}),
      numeric_row, texts({"演示重复", "13700010000"}),  // a demo member's mobile
      texts({"文件内重复", "13600000001"}),             // row 2 again
      texts({"卡号重复", "13600000009", "", "P001"}),   // row 2's card number
      texts({"", "13600000010"}), texts({"坏手机", "12345"}), texts({"坏性别", "13600000011", "未知"}),
      texts({"坏等级", "13600000012", "", "", "黑卡"}),
      texts({"坏生日", "13600000013", "", "", "", "1990/13/01"}),
      texts({"坏余额", "13600000014", "", "", "", "", "abc"}),
      texts({"坏项目", "13600000015", "", "", "", "", "", "不存在的项目:2"}),
      texts({"坏次数", "13600000016", "", "", "", "", "", "洗车:0"}),
      texts({"长备注", "13600000017", "", "", "", "", "", "", std::string(181, 'x')}),
      texts({std::string(51, 'n'), "13600000018"}),
      texts({"", "", "", "", "", "", "", "", ""}),  // blank rows do not count
  });
  Envelope result = import(workbook(rows));
  ASSERT_EQ(result.code, 0) << result.msg;
  EXPECT_EQ(result.data["total"], 15);
  EXPECT_EQ(result.data["created"], 2);
  EXPECT_EQ(result.data["skipped"], 3);
  EXPECT_EQ(result.data["failed"], 10);
  // Keyed by sheet row, so the comparison does not depend on the order of the failures. Skipped
  // rows are listed with their reason too; the created rows 2 and 3 are absent.
  std::map<int, std::string> reasons;
  for (const auto& f : result.data["failures"]) reasons[f["row"].get<int>()] = f["reason"];
  std::map<int, std::string> expected = {
      {4, "手机号已存在，已跳过"},
      {5, "手机号已存在，已跳过"},
      {6, "会员卡号/车牌号已存在，已跳过"},
      {7, "姓名不能为空"},
      {8, "手机号应为 11 位大陆手机号"},
      {9, "性别只能填写男或女"},
      {10, "等级「黑卡」不存在"},
      {11, "生日格式应为 YYYY-MM-DD"},
      {12, "余额应为不小于 0 的数字，最多两位小数"},
      {13, "次卡项目「不存在的项目」与门店商品名称不一致"},
      {14, "次卡项目「洗车」的次数应为 1 到 9999 的整数"},
      {15, "备注最多 180 个字"},
      {16, "姓名最多 50 个字"},
  };
  EXPECT_EQ(reasons, expected);

  std::string zhang = std::to_string(db.integer("SELECT id FROM members WHERE mobile = '13600000001'"));
  EXPECT_EQ(db.text("SELECT name FROM members WHERE id = ?", {zhang}), "张三");
  EXPECT_EQ(db.text("SELECT g.name FROM members m JOIN member_grade g ON g.id = m.grade_id WHERE m.id = ?",
                    {zhang}),
            "金卡会员");
  // Money is held in hundredths, so "100.5" becomes 10050.
  EXPECT_EQ(db.integer("SELECT balance FROM members WHERE id = ?", {zhang}), 10050);
  // The top-up is booked as one manual_add movement from zero, its amount and the balance after it
  // both 10050.
  EXPECT_EQ(
      db.integer("SELECT COUNT(*) FROM member_balance_logs WHERE member_id = ? AND kind = 'manual_add' AND "
                 "amount = 10050 AND balance_after = 10050",
                 {zhang}),
      1);
  // The card cell mixes ASCII and full-width colons and separators. Both kinds count, so the items
  // hold 3 + 2 = 5 uses.
  EXPECT_EQ(db.integer("SELECT SUM(remaining) FROM member_card_items WHERE member_id = ?", {zhang}), 5);
  Envelope listed = server.post("/api/store/member/list", {{"words", "13600000001"}}, token);
  EXPECT_EQ(listed.data["list"][0]["products_count"], 5);
  // The list gives the balance back as text with two decimals.
  EXPECT_EQ(listed.data["list"][0]["balance"], "100.50");
  std::string li = std::to_string(db.integer("SELECT id FROM members WHERE mobile = '13600000002'"));
  // The numeric birthday is stored as the same YYYY-MM-DD text a typed one would give.
  EXPECT_EQ(db.text("SELECT birthday FROM members WHERE id = ?", {li}), "1990-01-01");
  // The gender text is stored as the code "2", the value the member form sends.
  EXPECT_EQ(db.text("SELECT gender FROM members WHERE id = ?", {li}), "2");
  // A zero balance books no movement at all.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM member_balance_logs WHERE member_id = ?", {li}), 0);
  // The demo member was not overwritten.
  EXPECT_NE(db.text("SELECT name FROM members WHERE mobile = '13700010000'"), "演示重复");

  // Importing the same file again creates nothing.
  Envelope again = import(workbook(rows));
  // On the second run rows 2 and 3 exist as well, so the 3 duplicates become 5 skips.
  EXPECT_EQ(again.data["created"], 0);
  EXPECT_EQ(again.data["skipped"], 5);
}

// Covers a workbook with no shared-strings table and a file name with an upper-case extension.
TEST_F(MemberImportTest, ReadsInlineStringsAndACapitalisedName) {
  Envelope result = import(
      workbook(with_header({texts({"王五", "13600000021", "", "", "", "2001-09-09"})}), false), "会员.XLSX");
  ASSERT_EQ(result.code, 0) << result.msg;
  EXPECT_EQ(result.data["created"], 1);
  EXPECT_EQ(db.text("SELECT birthday FROM members WHERE mobile = '13600000021'"), "2001-09-09");
}

TEST_F(MemberImportTest, RefusesFilesThatAreNotTheTemplate) {
  std::string good = workbook(with_header({texts({"赵六", "13600000031"})}));
  // 5001 data rows, one past the limit. Each mobile is "136" plus eight digits, from 13610000000
  // upward.
  Rows too_many = with_header({});
  for (int i = 0; i < 5001; ++i) too_many.push_back(texts({"批量", "136" + std::to_string(10000000 + i)}));
  Rows renamed = with_header({texts({"赵六", "13600000031"})});
  // Renames only the second header cell; every other cell and row still fits the template.
  renamed[0][1].text = "电话";
  // A few KB on disk: one 4 KB string named by every cell of 5,000 rows.
  Rows amplified = with_header({});
  const std::string big(4096, 'x');
  // 5000 rows stay within the row limit, so only the sheet's expanded size can refuse this file:
  // 5000 × 9 × 4096 is about 184 MB of text.
  for (int i = 0; i < 5000; ++i) amplified.push_back(texts({big, big, big, big, big, big, big, big, big}));
  struct Case {
    std::string name, bytes, filename, msg;
  };
  // The .xls case carries a valid workbook, so its name alone refuses it. The truncated file gets
  // the same message as bytes that are no zip at all.
  for (const Case& c : std::vector<Case>{
           {"old format", good, "members.xls", "仅支持 .xlsx 文件，请下载固定模板填写"},
           {"not a zip", "name,mobile\n赵六,13600000031\n", "members.xlsx", member_import::kNotXlsx},
           {"cut short", good.substr(0, good.size() / 2), "members.xlsx", member_import::kNotXlsx},
           {"changed header", workbook(renamed), "members.xlsx",
            "表头与固定模板不一致，请下载固定模板填写，勿修改表头"},
           {"header only", workbook(with_header({})), "members.xlsx", "表格中没有会员数据"},
           {"5001 rows", workbook(too_many), "members.xlsx", "单次最多导入 5000 行"},
           {"one shared string copied into every cell", workbook(amplified), "members.xlsx",
            member_import::kSheetTooLarge},
       }) {
    SCOPED_TRACE(c.name);
    Envelope refused = import(c.bytes, c.filename);
    EXPECT_EQ(refused.code, 400);
    EXPECT_EQ(refused.msg, c.msg);
  }
  // No case stored a member, not even the valid rows of the 5001-row file, so each refusal covers
  // the whole file.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM members WHERE mobile LIKE '136%'"), 0);
  // A valid file sent without a token gets 401.
  EXPECT_EQ(post_file(server, "/api/store/member/import", good, "members.xlsx", "").code, 401);
}

// Three names are not plain text: bytes that are not valid UTF-8, a right-to-left override, and a
// bell control character.
TEST_F(MemberImportTest, BytesThatAreNoTextAreNamedNotStored) {
  Envelope result = import(workbook(with_header({
      texts({"坏\xff\xfe字", "13600000041"}),
      texts({"\u202e反转名字", "13600000042"}),
      texts({"响铃\x07", "13600000043"}),
      texts({"正常", "13600000044"}),
  })));
  ASSERT_EQ(result.code, 0) << result.msg;
  // Only the last row is created. Each other row fails on its name column with the same reason,
  // and nothing of it is stored.
  EXPECT_EQ(result.data["created"], 1);
  const nlohmann::json& failures = result.data["failures"];
  ASSERT_EQ(failures.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(failures[i]["reason"], "「姓名」含有无效字符");
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM members WHERE mobile IN ('13600000041', '13600000042', "
                       "'13600000043')"),
            0);
}

// Reasons that echo a cell keep the quote short: the 3000-character grade is quoted as a short
// prefix and an ellipsis.
TEST_F(MemberImportTest, ReasonsQuoteLittleOfALongCell) {
  Envelope result = import(workbook(with_header({
      texts({"长等级", "13600000051", "", "", std::string(3000, 'g')}),
      texts({"多次卡", "13600000052", "", "", "", "", "",
             [] {
               // Puts 2000 unknown items, each followed by a separator, in one card cell. The
               // reason must stay under 1000 bytes however many items fail.
               std::string cards;
               for (int i = 0; i < 2000; ++i) cards += "不存在的项目:1;";
               return cards;
             }()}),
  })));
  ASSERT_EQ(result.code, 0) << result.msg;
  const nlohmann::json& failures = result.data["failures"];
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0]["reason"], "等级「gggggggggggggggggggg…」不存在");
  EXPECT_LT(failures[1]["reason"].get<std::string>().size(), 1000u);
}

// The import runs on its own thread while this thread saves a member, and the save must come back
// before the import does.
TEST_F(MemberImportTest, CounterWritesGoOnDuringALargeImport) {
  Rows rows = with_header({});
  // 5000 rows, the most one file may hold, so the import takes long enough to overlap with the
  // save.
  for (int i = 0; i < 5000; ++i) rows.push_back(texts({"批量", "135" + std::to_string(10000000 + i)}));
  const std::string bytes = workbook(rows);
  std::atomic<bool> imported{false};
  std::thread importer([&] {
    httplib::Client client("127.0.0.1", server.port());
    // The read timeout is raised so this client waits out the long import.
    client.set_read_timeout(120, 0);
    httplib::MultipartFormDataItems items = {{"file", bytes, "members.xlsx", "application/octet-stream"}};
    auto result = client.Post("/api/store/member/import", {{"Authorization", "Bearer " + token}}, items);
    // The reply body is searched as raw JSON for the created count.
    EXPECT_TRUE(result && result->body.find("\"created\":5000") != std::string::npos);
    imported = true;
  });
  while (db.integer("SELECT COUNT(*) FROM members WHERE mobile LIKE '135%'") == 0) std::this_thread::yield();
  // A clerk saving a member meanwhile, on a connection of its own.
  httplib::Client counter("127.0.0.1", server.port());
  counter.set_read_timeout(60, 0);
  auto saved = counter.Post("/api/store/member/form", {{"Authorization", "Bearer " + token}},
                            R"({"name":"柜台","mobile":"13911112222"})", "application/json");
  // Read right after the save's reply: if the import had already finished, the save may have
  // waited behind it.
  bool import_done_first = imported;
  importer.join();
  ASSERT_TRUE(saved);
  EXPECT_NE(saved->body.find("\"code\":0"), std::string::npos) << saved->body;
  EXPECT_FALSE(import_done_first) << "the counter's write waited for the whole import";
}

// A row 16384 cells wide ends at column XFD, the last column a sheet can have. The reader must
// keep the first cell and at most 64 cells of each row.
TEST(XlsxReadTest, CellsFarToTheRightAreNotStored) {
  std::vector<Cell> wide(16384);
  wide.front() = {"甲", false};
  wide.back() = {"XFD", false};
  // Three equal wide rows check that the limit holds on every row, not just the first.
  auto bytes = member_import::write_xlsx({wide, wide, wide}, "Sheet1");
  ASSERT_TRUE(bytes) << bytes.error();
  auto rows = member_import::read_first_sheet(*bytes, 10);
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 3u);
  for (const auto& row : *rows) {
    EXPECT_EQ(row.cells.front().text, "甲");
    EXPECT_LE(row.cells.size(), 64u);
  }
}

TEST_F(MemberImportTest, TemplateIsAWorkbookWithTheFixedHeader) {
  // The template is fetched with a GET carrying the bearer token, not through the JSON post
  // helper.
  auto reply = server.http().Get("/api/store/member/import/template", {{"Authorization", "Bearer " + token}});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->get_header_value("Content-Type"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  // The filename*=UTF-8'' form of Content-Disposition carries a UTF-8 file name.
  EXPECT_NE(reply->get_header_value("Content-Disposition").find("filename*=UTF-8''"), std::string::npos);
  // The same reader the import uses parses the download and finds one row, the fixed header.
  auto sheet = member_import::read_first_sheet(reply->body, 10);
  ASSERT_TRUE(sheet.has_value()) << sheet.error();
  ASSERT_EQ(sheet->size(), 1u);
  EXPECT_TRUE(member_import::header_matches(sheet->front()));
  // The template filled in imports as it is.
  std::string filled = workbook(with_header({texts({"钱七", "13600000041"})}));
  EXPECT_EQ(import(filled).data["created"], 1);

  auto anonymous = server.http().Get("/api/store/member/import/template");
  ASSERT_TRUE(anonymous);
  // The template also needs a signed-in user.
  EXPECT_EQ(anonymous->status, 401);
}

}  // namespace
}  // namespace tolvane::testing
