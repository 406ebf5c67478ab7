// Receipt configuration, cloud printer binding and the public QR picture,
// against the real service.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include <fmt/format.h>

#include "support/server_process.h"

namespace tolvane::testing {
namespace {

// Drives the running service over HTTP, and reads its database directly, to check the receipt
// configuration, the cloud printer binding and the public QR picture. Each test gets a fresh
// database in a temporary directory, a server process on it, and owner and cashier tokens signed
// in during SetUp. Reads go through config, and writes go through the configuration form and the
// printer form. The refusal loops end with a row count to show nothing was stored. The QR tests
// fetch the picture without signing in and decode it with an external tool.
constexpr const char* kConfig = "/api/store/setting/printer/config";
constexpr const char* kConfigForm = "/api/store/setting/printer/config-form";
constexpr const char* kPrinterDetail = "/api/store/setting/printer/detail";
constexpr const char* kPrinterForm = "/api/store/setting/printer/form";

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = sign_in(server, kOwnerMobile, kDemoPassword);
    cashier = sign_in(server, kCashierMobile, kDemoPassword);
    // The store id comes straight from the users table so the expected defaults can name the
    // owner's own store.
    store_id = db.integer("SELECT store_id FROM users WHERE mobile = ?", {kOwnerMobile});
  }

  // Uses EXPECT rather than ASSERT, so a refused read still returns the envelope's data and the
  // test carries on.
  nlohmann::json config(const std::string& token) const {
    Envelope e = server.post(kConfig, {}, token);
    EXPECT_EQ(e.code, 0) << e.msg;
    return e.data;
  }

  // A valid form that mixes booleans with 0/1 integers, which the service takes alike; printer_id
  // 99 and status 1 are sent only to show the service drops them.
  static nlohmann::json form() {
    return {{"print_mode", "local"},
            {"auto_print", false},
            {"name", "小票店"},
            {"endnote", "谢谢惠顾"},
            {"phone", true},
            {"address", false},
            {"operator", true},
            {"qrcode", 0},
            {"barcode", 1},
            {"member_name", false},
            {"member_mobile", 1},
            {"printer_id", 99},
            {"status", 1}};
  }

  // Declared before server and db, so the directory exists before either uses its path and is
  // removed only after both are destroyed.
  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
  DbPeek db{dir.path() / "store.db"};
  std::string owner, cashier;
  std::int64_t store_id = 0;
};

TEST_F(PrinterTest, AStoreWithoutSettingsGetsTheDefaultsWithItsNameAndContact) {
  db.exec(
      "UPDATE stores SET contact_mobile = '021-5550123', province = '上海市', city = '上海市', "
      "area = '徐汇区', address = '漕溪北路1号' WHERE id = ?",
      {std::to_string(store_id)});
  // Every cashier reads it: the receipt after a sale needs it.
  nlohmann::json c = config(cashier);
  // With no saved settings, every switch is on except auto_print. store_address joins province,
  // city, area and address with no separator, which is why 上海市 appears twice.
  EXPECT_EQ(c, (nlohmann::json{{"print_mode", "local"},
                               {"auto_print", false},
                               {"name", "Tolvane 旗舰店"},
                               {"endnote", ""},
                               {"phone", true},
                               {"address", true},
                               {"operator", true},
                               {"qrcode", true},
                               {"barcode", true},
                               {"member_name", true},
                               {"member_mobile", true},
                               {"printer_id", 0},
                               {"status", 0},
                               {"store_contact_mobile", "021-5550123"},
                               {"store_address", "上海市上海市徐汇区漕溪北路1号"},
                               {"store_qrcode", fmt::format("tolvane://store/{}", store_id)}}));
  // Without a token the read is refused as unsigned.
  EXPECT_EQ(server.post(kConfig).code, 401);
}

TEST_F(PrinterTest, SavedFormIsReadBackButPrinterFieldsStayTheServices) {
  Envelope saved = server.post(kConfigForm, form(), owner);
  ASSERT_EQ(saved.code, 0) << saved.msg;
  nlohmann::json c = config(cashier);
  EXPECT_EQ(c["name"], "小票店");
  EXPECT_EQ(c["endnote"], "谢谢惠顾");
  EXPECT_EQ(c["address"], false);
  // Integers are read back as booleans: qrcode 0 becomes false and barcode 1 becomes true.
  EXPECT_EQ(c["qrcode"], false);
  EXPECT_EQ(c["barcode"], true);
  EXPECT_EQ(c["member_name"], false);
  EXPECT_EQ(c["member_mobile"], true);
  // The form's printer_id 99 and status 1 were not stored; these come only from the bound printer.
  EXPECT_EQ(c["printer_id"], 0);
  EXPECT_EQ(c["status"], 0);

  nlohmann::json cloud = form();
  cloud["print_mode"] = "cloud";
  cloud["auto_print"] = 1;
  cloud["name"] = "  新名字  ";
  ASSERT_EQ(server.post(kConfigForm, cloud, owner).code, 0);
  c = config(owner);
  EXPECT_EQ(c["print_mode"], "cloud");
  EXPECT_EQ(c["auto_print"], true);
  EXPECT_EQ(c["name"], "新名字");
}

TEST_F(PrinterTest, BadFormsAreRefusedAndNothingIsSaved) {
  struct Case {
    const char* field;
    nlohmann::json value;
    const char* msg;
  };
  // Each case changes one field of an otherwise valid form, so only that field's check can refuse
  // it.
  const Case cases[] = {
      {"print_mode", "network", "打印方式只能为本地打印机或云打印机"},
      {"print_mode", 1, "打印方式只能为本地打印机或云打印机"},
      {"phone", 2, "参数 phone 只能为 true、false、0 或 1"},
      {"auto_print", "yes", "参数 auto_print 只能为 true、false、0 或 1"},
      {"name", repeat("店", 31), "店铺名称不能超过30个字"},
      {"endnote", std::string(101, 'x'), "店铺尾注不能超过100个字"},
      {"name", 5, "店铺名称格式错误"},
  };
  for (const Case& c : cases) {
    nlohmann::json body = form();
    body[c.field] = c.value;
    Envelope refused = server.post(kConfigForm, body, owner);
    EXPECT_EQ(refused.code, 400) << c.field;
    EXPECT_EQ(refused.msg, c.msg) << c.field;
  }
  // No refused form left a row behind.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM printer_settings"), 0);
  // Thirty characters are allowed.
  nlohmann::json body = form();
  body["name"] = repeat("店", 30);
  EXPECT_EQ(server.post(kConfigForm, body, owner).code, 0);
}

TEST_F(PrinterTest, ChangingPrinterSettingsNeedsTheSettingsKey) {
  // form() has no sn, so the owner would get 400 "请填写完整信息" from kPrinterForm; the cashier's 403
  // shows the key is checked before the body.
  for (const char* path : {kConfigForm, kPrinterDetail, kPrinterForm}) {
    Envelope refused = server.post(path, form(), cashier);
    EXPECT_EQ(refused.code, 403) << path;
    EXPECT_EQ(refused.msg, "没有操作权限") << path;
  }
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM printer_settings"), 0);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM cloud_printers"), 0);
}

TEST_F(PrinterTest, BoundCloudPrinterShowsInTheConfiguration) {
  Envelope none = server.post(kPrinterDetail, {}, owner);
  ASSERT_EQ(none.code, 0) << none.msg;
  EXPECT_EQ(none.data, (nlohmann::json{{"name", ""}, {"sn", ""}}));

  // The name is trimmed before storing, and the detail answers the trimmed value.
  ASSERT_EQ(server.post(kPrinterForm, {{"name", " 前台 "}, {"sn", "FP-1234abc"}}, owner).code, 0);
  std::int64_t id = db.integer("SELECT id FROM cloud_printers");
  EXPECT_EQ(server.post(kPrinterDetail, {}, owner).data,
            (nlohmann::json{{"name", "前台"}, {"sn", "FP-1234abc"}}));
  nlohmann::json c = config(cashier);
  // printer_id in the configuration is the id of the cloud_printers row.
  EXPECT_EQ(c["printer_id"], id);
  EXPECT_EQ(c["status"], 0);

  // A status a device reported stays for the same printer renamed; another
  // serial number is another device and starts offline.
  db.exec("UPDATE cloud_printers SET status = 1");
  ASSERT_EQ(server.post(kPrinterForm, {{"name", "收银台"}, {"sn", "FP-1234abc"}}, owner).code, 0);
  EXPECT_EQ(config(owner)["status"], 1);
  // A new serial number rewrites the same row: the id is unchanged, the count stays 1 and the
  // status resets to 0.
  ASSERT_EQ(server.post(kPrinterForm, {{"name", "收银台"}, {"sn", "FP-9"}}, owner).code, 0);
  c = config(owner);
  EXPECT_EQ(c["printer_id"], id);
  EXPECT_EQ(c["status"], 0);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM cloud_printers"), 1);
}

TEST_F(PrinterTest, BadPrinterFormsAreRefused) {
  struct Case {
    nlohmann::json body;
    const char* msg;
  };
  const Case cases[] = {
      {{{"name", "前台"}}, "请填写完整信息"},
      {{{"name", "   "}, {"sn", "A1"}}, "请填写完整信息"},
      {{{"name", "前台"}, {"sn", "  "}}, "请填写完整信息"},
      {{{"name", "前台"}, {"sn", "A1'; DROP"}}, "SN码只能由字母、数字和“-”组成，最多32位"},
      {{{"name", "前台"}, {"sn", std::string(33, '7')}}, "SN码只能由字母、数字和“-”组成，最多32位"},
      {{{"name", std::string(31, 'p')}, {"sn", "A1"}}, "打印机名称不能超过30个字"},
  };
  for (const Case& c : cases) {
    Envelope refused = server.post(kPrinterForm, c.body, owner);
    EXPECT_EQ(refused.code, 400) << c.body.dump();
    EXPECT_EQ(refused.msg, c.msg) << c.body.dump();
  }
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM cloud_printers"), 0);
}

// What zbarimg reads from a PNG, or "!" when it cannot run.
std::string decode_qr(const TempDir& dir, const std::string& png) {
  std::filesystem::path file = dir.path() / "code.png";
  std::ofstream(file, std::ios::binary) << png;
  // pclose is the deleter, so the pipe is closed on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("zbarimg --raw -q " + file.string()).c_str(), "r"),
                                             pclose);
  if (!pipe) return "!";
  std::string out;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST_F(PrinterTest, QrcodeIsAPublicPngOfTheCodeReadableFromTheDesktopPage) {
  // The code holds '?', '&' and non-ASCII text, so it must be percent-encoded and decoded back
  // intact by the service.
  std::string code = fmt::format("tolvane://store/{}?x=1&y=门店", store_id);
  auto reply = server.http().Get("/qrcode?code=" + httplib::detail::encode_query_param(code),
                                 {{"Origin", "app://localhost"}});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->get_header_value("Content-Type"), "image/png");
  // The body starts with the PNG file signature.
  EXPECT_EQ(reply->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(reply->get_header_value("Cache-Control"), "public, max-age=86400");
  // Without this header the page's canvas is tainted and cannot be printed.
  EXPECT_EQ(reply->get_header_value("Access-Control-Allow-Origin"), "app://localhost");
  EXPECT_EQ(decode_qr(dir, reply->body), code);

  // An origin the service does not accept still gets the picture, only without the CORS header.
  auto foreign = server.http().Get("/qrcode?code=abc", {{"Origin", "https://evil.example"}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 200);
  EXPECT_FALSE(foreign->has_header("Access-Control-Allow-Origin"));
}

TEST_F(PrinterTest, QrcodeRefusesAMissingOrOverlongCode) {
  // An absent code, an empty code and a 401-character code are all refused.
  for (const std::string& query : {std::string(), std::string("?code="), "?code=" + std::string(401, 'a')}) {
    auto reply = server.http().Get("/qrcode" + query);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 400) << query;
    // rfind with position 0 is a starts-with test, so a charset suffix on the type still passes.
    EXPECT_EQ(reply->get_header_value("Content-Type").rfind("application/json", 0), 0u) << query;
  }
  // 400 characters is the longest code accepted.
  auto longest = server.http().Get("/qrcode?code=" + std::string(400, 'a'));
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->status, 200);
}

}  // namespace
}  // namespace tolvane::testing
