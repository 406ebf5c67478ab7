/*
 * Tests remembered_password, the JSON command that gets, sets or clears the single remembered
 * number and password in a credential store. FakeCredentialStore's entry, calls and fail_with
 * fields let each test set up the store and inspect it afterwards. Arguments are fully validated
 * before the store is called. Store failures are returned and also printed with a [frontend]
 * prefix. Through CommandRegistry, the command runs on the worker runner and its reply is
 * delivered on the main runner.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/task_runner.h"
#include "credential/credential_command.h"
#include "credential/fake_credential_store.h"

namespace tolvane {
namespace {

using Entry = FakeCredentialStore::Entry;

// Serialises the Json to text, because remembered_password parses its argument string itself.
CommandResult run(FakeCredentialStore& store, const Json& args) {
  return remembered_password(store, args.dump());
}

TEST(RememberedPassword, GetAnswersThePasswordOnlyForTheRememberedNumber) {
  FakeCredentialStore store;
  store.entry = Entry{"13800000001", "密码 pass\"1"};
  // The quote and non-ASCII text in the stored password come back intact, with the quote escaped
  // again in the JSON reply.
  EXPECT_EQ(run(store, {{"action", "get"}, {"mobile", "13800000001"}}), R"({"password":"密码 pass\"1"})");
  EXPECT_EQ(run(store, {{"action", "get"}, {"mobile", "13800000002"}}), R"({"password":null})");
  store.entry.reset();
  EXPECT_EQ(run(store, {{"action", "get"}, {"mobile", "13800000001"}}), R"({"password":null})");
}

TEST(RememberedPassword, SetReplacesAndClearForgets) {
  FakeCredentialStore store;
  store.entry = Entry{"13800000001", "old"};
  // Set replaces the single entry even when the number differs, so the old number's password is
  // not kept.
  EXPECT_EQ(run(store, {{"action", "set"}, {"mobile", "13800000002"}, {"password", "new"}}), "null");
  EXPECT_EQ(store.entry, (Entry{"13800000002", "new"}));
  // An empty password is still a value the page chose to remember.
  EXPECT_EQ(run(store, {{"action", "set"}, {"mobile", ""}, {"password", ""}}), "null");
  EXPECT_EQ(store.entry, (Entry{"", ""}));
  EXPECT_EQ(run(store, {{"action", "clear"}, {"mobile", "13800000002"}}), "null");
  EXPECT_FALSE(store.entry);
  // Clearing with nothing remembered is fine.
  EXPECT_EQ(run(store, {{"action", "clear"}, {"mobile", ""}}), "null");
  // The call log records the number with each store, so the second entry is "store " for the empty
  // number. Both clears reach the store, even though the second one had nothing to forget.
  EXPECT_EQ(store.calls, (std::vector<std::string>{"store 13800000002", "store ", "clear", "clear"}));
}

TEST(RememberedPassword, BadArgumentsFailBeforeTheStoreIsTouched) {
  struct Case {
    std::string args;
    std::string error;
  };
  // Each case hits one rule: a non-object argument; a missing or non-text action, mobile or
  // password; an action other than exactly get, set or clear; or a null character in mobile or
  // password. A wrongly typed password is rejected even for get.
  const Case cases[] = {
      {R"([1])", "命令 remembered_password 的参数无效：需要一个 JSON 对象"},
      {R"({"mobile":"1"})", "命令 remembered_password 缺少参数 action"},
      {R"({"action":"get"})", "命令 remembered_password 缺少参数 mobile"},
      {R"({"action":"get","mobile":13800000001})",
       "命令 remembered_password 的参数 mobile 类型错误：需要文本"},
      {R"({"action":1,"mobile":"1"})", "命令 remembered_password 的参数 action 类型错误：需要文本"},
      {R"({"action":"set","mobile":"1"})", "命令 remembered_password 缺少参数 password"},
      {R"({"action":"set","mobile":"1","password":null})",
       "命令 remembered_password 的参数 password 类型错误：需要文本"},
      {R"({"action":"get","mobile":"1","password":5})",
       "命令 remembered_password 的参数 password 类型错误：需要文本"},
      {R"({"action":"delete","mobile":"1"})", "不支持的操作 delete，只能是 get、set 或 clear"},
      {R"({"action":"GET","mobile":"1"})", "不支持的操作 GET，只能是 get、set 或 clear"},
      {R"({"action":"get","mobile":"1\u0000"})", "手机号不能包含空字符"},
      {R"({"action":"set","mobile":"1","password":"a\u0000b"})", "密码不能包含空字符"},
  };
  for (const Case& c : cases) {
    FakeCredentialStore store;
    // The store starts out holding an entry, so any write or clear by a rejected command would
    // show up in entry as well as in calls.
    store.entry = Entry{"1", "kept"};
    EXPECT_EQ(remembered_password(store, c.args), std::unexpected(c.error)) << c.args;
    EXPECT_TRUE(store.calls.empty()) << c.args;
    EXPECT_EQ(store.entry, (Entry{"1", "kept"})) << c.args;
  }
}

TEST(RememberedPassword, SystemFailuresNameWhatFailedAndKeepThePasswordOutOfTheLog) {
  struct Case {
    Json args;
    std::string error;
  };
  const Case cases[] = {
      {{{"action", "get"}, {"mobile", "1"}}, "读取记住的密码失败：服务不可用"},
      {{{"action", "set"}, {"mobile", "1"}, {"password", "s3cret-value"}}, "保存记住的密码失败：服务不可用"},
      {{{"action", "clear"}, {"mobile", "1"}}, "清除记住的密码失败：服务不可用"},
  };
  for (const Case& c : cases) {
    FakeCredentialStore store;
    store.fail_with = "服务不可用";
    // Stdout is captured because failures are logged as well as returned, and the log must not
    // contain the password that was sent with set.
    testing::internal::CaptureStdout();
    const CommandResult result = run(store, c.args);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, std::unexpected(c.error)) << c.args;
    EXPECT_EQ(log, "[frontend] " + c.error + "\n");
    EXPECT_EQ(log.find("s3cret-value"), std::string::npos);
  }
}

TEST(RememberedPassword, RunsOnTheWorkerPoolAndAnswersThroughTheRegistry) {
  // Separate runners show the command is queued on the workers, not run on
  // the window's thread.
  struct Queue final : TaskRunner {
    std::vector<std::function<void()>> tasks;
    // Posted tasks are kept rather than run, so the test can step each thread's work by hand.
    void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  };
  Queue main;
  Queue workers;
  CommandRegistry registry(main, workers);
  FakeCredentialStore store;
  store.entry = Entry{"1", "pw"};
  register_credential_commands(registry, store);

  std::optional<CommandResult> reply;
  registry.dispatch("remembered_password", R"({"action":"get","mobile":"1"})",
                    [&](CommandResult r) { reply = std::move(r); });
  EXPECT_FALSE(reply);
  ASSERT_EQ(workers.tasks.size(), 1u);
  EXPECT_TRUE(store.calls.empty());
  // Running the worker task performs the read and posts the reply to the main runner. reply stays
  // empty until that main task runs.
  workers.tasks.front()();
  ASSERT_EQ(main.tasks.size(), 1u);
  main.tasks.front()();
  EXPECT_EQ(reply, CommandResult(R"({"password":"pw"})"));
}

TEST(RememberedPassword, TheOwningRegistrationKeepsItsStoreAlive) {
  InlineRunner inline_runner;
  CommandRegistry registry(inline_runner, inline_runner);
  auto store = std::make_shared<FakeCredentialStore>();
  const std::weak_ptr<FakeCredentialStore> watched = store;
  // After the move, only the registration holds the store, and watched shows that it stays alive.
  register_credential_commands(registry, std::move(store));
  EXPECT_FALSE(watched.expired());

  std::optional<CommandResult> reply;
  registry.dispatch("remembered_password", R"({"action":"set","mobile":"1","password":"pw"})",
                    [&](CommandResult r) { reply = std::move(r); });
  EXPECT_EQ(reply, CommandResult("null"));
  EXPECT_EQ(watched.lock()->entry, (Entry{"1", "pw"}));
}

}  // namespace
}  // namespace tolvane
