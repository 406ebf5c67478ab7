// Employees are users of the store: they sign in with their own mobile and
// password, act only with the keys granted to them, and a stopped or deleted
// employee's open sessions end at once.
#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <set>

#include "http/permission_keys.h"
#include "support/server_process.h"

namespace tolvane::testing {
namespace {

// hire() always uses this mobile, so only one hired employee can exist at a time. The
// stop-or-delete loop depends on each case deleting its employee before the next hire.
constexpr const char* kStaffMobile = "13911112222";
constexpr const char* kStaffPassword = "staff123";

// Each test gets its own database file and server. Members are built in declaration order, so dir
// exists before server and db use its path. They are destroyed in reverse order.
class StaffTest : public ::testing::Test {
 protected:
  // Every test needs the demo owner's token and one position, because hire() puts each employee
  // under job_id.
  void SetUp() override {
    owner = sign_in(server, kOwnerMobile, kDemoPassword);
    ASSERT_FALSE(owner.empty());
    Envelope job = server.post("/api/store/job/form", {{"name", "美发师"}}, owner);
    ASSERT_EQ(job.code, 0) << job.msg;
    // value("id", 0) yields 0 when the reply has no id, which later saves then reject as an
    // unknown position.
    job_id = job.data.value("id", 0);
  }

  // Creates when the body has no id and updates when it carries the id that detail() returns. The
  // token decides whose rights the form is checked against.
  Envelope save(nlohmann::json staff, const std::string& token) const {
    return server.post("/api/store/staff/form", staff, token);
  }
  // Only the permission keys vary. EXPECT rather than ASSERT lets a refused save return id 0 and
  // the test carry on to its own checks.
  std::int64_t hire(const std::vector<std::string>& keys) {
    Envelope saved = save({{"name", "李娜"},
                           {"mobile", kStaffMobile},
                           {"job_id", job_id},
                           {"password", kStaffPassword},
                           {"status", 1},
                           {"permissions", keys}},
                          owner);
    EXPECT_EQ(saved.code, 0) << saved.msg;
    return saved.data.value("id", 0);
  }
  Envelope detail(std::int64_t id) const {
    return server.post("/api/store/staff/detail", {{"id", id}}, owner);
  }

  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
  DbPeek db{dir.path() / "store.db"};
  std::string owner;
  std::int64_t job_id = 0;
};

TEST_F(StaffTest, AnEmployeeSignsInAndActsOnlyWithTheKeysGranted) {
  std::int64_t id = hire({"member:list", "staff", "*", "no:such-key"});
  std::string staff = sign_in(server, kStaffMobile, kStaffPassword);
  ASSERT_FALSE(staff.empty());
  // Group values, unknown keys and "*" are never granted.
  EXPECT_EQ(detail(id).data["permissions"], nlohmann::json::array({"member:list"}));
  // member:list lets the list through, while product and staff forms need keys this employee
  // lacks, so both end in 403.
  EXPECT_EQ(server.post("/api/store/member/list", {}, staff).code, 0);
  Envelope refused =
      server.post("/api/store/product/form", {{"type", 1}, {"name", "发膜"}, {"price", "20"}}, staff);
  EXPECT_EQ(refused.code, 403);
  EXPECT_EQ(refused.msg, "没有操作权限");
  EXPECT_EQ(server.post("/api/store/staff/form", {{"name", "王强"}, {"mobile", "13911113333"}}, staff).code,
            403);

  // A key granted later works on the next request of the same session.
  nlohmann::json record = detail(id).data;
  record["permissions"] = {"member:list", "product:form"};
  // The owner saves the whole record, id included, so this updates the employee instead of
  // creating one.
  ASSERT_EQ(save(record, owner).code, 0);
  // The same token, with no new sign-in, now passes, so rights are read again on each request.
  EXPECT_EQ(
      server.post("/api/store/product/form", {{"type", 1}, {"name", "发膜"}, {"price", "20"}}, staff).code,
      0);
}

TEST_F(StaffTest, StoppingOrDeletingAnEmployeeEndsTheirSessionsAtOnce) {
  // act gets the employee id and the detail read just before it. sign_in_refusal differs per case:
  // a stopped employee gets its own message, a deleted one the same message as wrong credentials.
  struct Case {
    std::string name;
    std::function<Envelope(std::int64_t, const nlohmann::json&)> act;
    std::string sign_in_refusal;
  };
  const std::vector<Case> cases = {
      {"stop",
       [&](std::int64_t, const nlohmann::json& record) {
         nlohmann::json stopped = record;
         stopped["status"] = 0;
         return save(stopped, owner);
       },
       "账号已被停用，请联系管理员"},
      {"delete",
       [&](std::int64_t id, const nlohmann::json&) {
         return server.post("/api/store/staff/destroy", {{"id", id}}, owner);
       },
       "手机号或密码错误"},
  };
  // Each pass hires again with the same mobile. That only succeeds because the previous pass ended
  // with its employee deleted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int64_t id = hire({"member:list"});
    std::string staff = sign_in(server, kStaffMobile, kStaffPassword);
    ASSERT_FALSE(staff.empty());
    ASSERT_EQ(c.act(id, detail(id).data).code, 0);
    // 401 rather than 403: the session itself is gone, not just a right.
    EXPECT_EQ(server.post("/api/store/member/list", {}, staff).code, 401);
    Envelope again =
        server.post("/api/store/auth/login", {{"mobile", kStaffMobile}, {"password", kStaffPassword}});
    EXPECT_NE(again.code, 0);
    EXPECT_EQ(again.msg, c.sign_in_refusal);
    // Enabling a stopped employee again does not bring the old session back.
    if (c.name == "stop") {
      nlohmann::json record = detail(id).data;
      record["status"] = 1;
      ASSERT_EQ(save(record, owner).code, 0);
      EXPECT_EQ(server.post("/api/store/member/list", {}, staff).code, 401);
      ASSERT_EQ(server.post("/api/store/staff/destroy", {{"id", id}}, owner).code, 0);
    }
  }
  // A deleted employee leaves the list and frees the mobile.
  EXPECT_EQ(server.post("/api/store/staff/list", {{"name", "李娜"}}, owner).data["total"], 0);
}

TEST_F(StaffTest, TheFormIsCheckedAndTheDetailComesBackAsSaved) {
  std::int64_t id = hire({"stats:my-performance"});
  nlohmann::json record = detail(id).data;
  EXPECT_EQ(record["password"], "");
  EXPECT_EQ(record["job"]["name"], "美发师");
  // Saving the detail unchanged keeps the password.
  ASSERT_EQ(save(record, owner).code, 0);
  EXPECT_FALSE(sign_in(server, kStaffMobile, kStaffPassword).empty());

  struct Case {
    nlohmann::json change;
    std::string msg;
  };
  // Each case changes one field of a valid record. The limits traced here are 31 characters
  // against a name limit of 30, and passwords of 5 and 17 characters outside 6 to 16.
  const std::vector<Case> cases = {
      {{{"name", " "}}, "请输入员工姓名"},
      {{{"name", std::string(31, 'a')}}, "员工姓名不能超过30个字"},
      {{{"mobile", "1234"}}, "请输入正确的手机号"},
      {{{"mobile", kOwnerMobile}}, "该手机号已被使用"},
      {{{"password", "12345"}}, "登陆密码长度为6-16位"},
      {{{"password", "12345678901234567"}}, "登陆密码长度为6-16位"},
      {{{"job_id", job_id + 1000}}, "岗位不存在"},
      {{{"status", 3}}, "参数 status 格式错误，应为 0 或 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    // update() overwrites only the keys in c.change, so every other field stays valid and just one
    // check can fire.
    nlohmann::json changed = record;
    changed.update(c.change);
    Envelope refused = save(changed, owner);
    EXPECT_EQ(refused.code, 400);
    EXPECT_EQ(refused.msg, c.msg);
  }
  EXPECT_EQ(detail(id).data, record);
}

TEST_F(StaffTest, NobodyGrantsARightTheyDoNotHold) {
  std::int64_t manager = hire({"staff:form", "member:list"});
  std::string token = sign_in(server, kStaffMobile, kStaffPassword);
  // The manager holds staff:form but not order:refund. Granting a key they do not hold is refused,
  // while granting member:list, which they hold, goes through.
  Envelope escalation =
      save({{"name", "王强"}, {"mobile", "13911113333"}, {"permissions", {"order:refund"}}}, token);
  EXPECT_EQ(escalation.code, 403);
  EXPECT_EQ(escalation.msg, "不能分配自己没有的权限");
  EXPECT_EQ(save({{"name", "王强"}, {"mobile", "13911113333"}, {"permissions", {"member:list"}}}, token).code,
            0);
  // Nor may the manager stop or delete themselves, nor touch the owner.
  nlohmann::json self = detail(manager).data;
  self["status"] = 0;
  EXPECT_EQ(save(self, token).msg, "不能停用自己的账号");
  std::int64_t owner_id = db.integer("SELECT id FROM users WHERE mobile = ?", {kOwnerMobile});
  // 404 rather than 403: the owner is not among the employees the manager can reach.
  EXPECT_EQ(server.post("/api/store/staff/destroy", {{"id", owner_id}}, token).code, 404);
}

TEST_F(StaffTest, PositionsInUseStayAndTheCodePictureIsDrawnByTheService) {
  // With no keys at all, the employee still ties the position, so the destroy that follows is
  // refused.
  std::int64_t id = hire({});
  Envelope in_use = server.post("/api/store/job/destroy", {{"id", job_id}}, owner);
  EXPECT_EQ(in_use.msg, "该岗位下还有员工，不能删除");
  ASSERT_EQ(server.post("/api/store/job/form", {{"id", job_id}, {"name", "发型师"}}, owner).code, 0);
  // The entry at index 1 is expected to be the hired employee, and it shows the position's new
  // name.
  EXPECT_EQ(server.post("/api/store/staff/list", {}, owner).data["list"][1]["job"]["name"], "发型师");

  Envelope code = server.get("/api/store/staff/qrcode?id=" + std::to_string(id), owner);
  ASSERT_EQ(code.code, 0) << code.msg;
  std::string url = code.data["url"];
  // The service returns an absolute URL. Cutting it at "/qrcode" leaves a path the test's own
  // client can fetch.
  auto picture = server.http().Get(url.substr(url.find("/qrcode")));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(server.get("/api/store/staff/qrcode?id=999999", owner).code, 404);

  ASSERT_EQ(server.post("/api/store/staff/destroy", {{"id", id}}, owner).code, 0);
  // Once its only employee is deleted, the position can be destroyed, leaving the position list
  // empty.
  EXPECT_EQ(server.post("/api/store/job/destroy", {{"id", job_id}}, owner).code, 0);
  EXPECT_EQ(server.post("/api/store/job/list", {}, owner).data, nlohmann::json::array());
}

// Collects every leaf value of the served tree and every key in the permission table, and requires
// the two sets to be equal. Keys missing from either side fail the test, and so does a leaf equal
// to the wildcard.
TEST(PermissionTreeTest, GroupsEveryKeyOfTheTable) {
  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
  std::string owner = sign_in(server, kOwnerMobile, kDemoPassword);
  Envelope tree = server.post("/api/store/staff/permission", {}, owner);
  ASSERT_EQ(tree.code, 0);
  std::set<std::string> in_tree;
  for (const auto& group : tree.data) {
    EXPECT_FALSE(group["title"].get<std::string>().empty());
    for (const auto& leaf : group["children"]) in_tree.insert(leaf["value"].get<std::string>());
  }
  std::set<std::string> in_table;
  const nlohmann::json table = nlohmann::json::parse(http::permission_keys_json());
  for (const auto& group : table["groups"])
    for (const auto& entry : group["keys"]) in_table.insert(entry["key"].get<std::string>());
  EXPECT_EQ(in_tree, in_table);
  EXPECT_FALSE(in_tree.contains("*"));
}

}  // namespace
}  // namespace tolvane::testing
