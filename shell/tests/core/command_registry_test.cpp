/*
 * Checks argument validation and CommandRegistry dispatch. Sync commands answer inline, async ones
 * run on a worker and answer on the main runner, and long ones use their own pool. A bounded
 * command answers once at its deadline, and a ThreadPool keeps running new tasks while one is
 * stuck.
 */
#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/command_registry.h"
#include "test_threads.h"

namespace tolvane {
namespace {

// `error` is the exact message expected; an empty value means the arguments must be accepted.
struct ArgsCase {
  const char* label;
  std::string_view args_json;
  std::optional<std::string_view> error;  // nothing: accepted
};

// One rule of each of the four types used in the table.
constexpr std::array<ArgRule, 4> print_like_specs{{
    {"width", ArgType::U32},
    {"printerName", ArgType::OptionalText},
    {"label", ArgType::Text},
    {"silent", ArgType::Bool},
}};

class ReadArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ReadArgsTest, ChecksPresenceAndTypeBeforeTheCommandRuns) {
  const ArgsCase& c = GetParam();
  const auto result = read_args("print_x", c.args_json, print_like_specs);
  if (c.error) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), *c.error);
  } else {
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_TRUE(result->is_object());
  }
}

// U32 accepts integers from 0 to 4294967295 and refuses -1, 4294967296, 1.5 and the string "438".
// OptionalText may be absent or null but not a number, Text may not be null, Bool may not be 1,
// and extra members pass. The last view is 39 bytes: the 37-byte object, a NUL and "{". Parsing
// covers the whole view, so the trailing brace makes the text invalid.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadArgsTest,
    ::testing::Values(
        ArgsCase{"all_present", R"({"width":438,"printerName":"P","label":"x","silent":true})", std::nullopt},
        ArgsCase{"optional_absent", R"({"width":0,"label":"","silent":false})", std::nullopt},
        ArgsCase{"optional_null", R"({"width":4294967295,"printerName":null,"label":"x","silent":true})",
                 std::nullopt},
        ArgsCase{"extra_members_pass", R"({"width":1,"label":"x","silent":true,"more":[1]})", std::nullopt},
        ArgsCase{"missing_required", R"({"label":"x","silent":true})", "命令 print_x 缺少参数 width"},
        ArgsCase{"negative_u32", R"({"width":-1,"label":"x","silent":true})",
                 "命令 print_x 的参数 width 类型错误：需要无符号 32 位整数"},
        ArgsCase{"u32_overflow", R"({"width":4294967296,"label":"x","silent":true})",
                 "命令 print_x 的参数 width 类型错误：需要无符号 32 位整数"},
        ArgsCase{"fraction_u32", R"({"width":1.5,"label":"x","silent":true})",
                 "命令 print_x 的参数 width 类型错误：需要无符号 32 位整数"},
        ArgsCase{"number_as_text", R"({"width":"438","label":"x","silent":true})",
                 "命令 print_x 的参数 width 类型错误：需要无符号 32 位整数"},
        ArgsCase{"optional_wrong_type", R"({"width":1,"printerName":5,"label":"x","silent":true})",
                 "命令 print_x 的参数 printerName 类型错误：需要文本"},
        ArgsCase{"text_null", R"({"width":1,"label":null,"silent":true})",
                 "命令 print_x 的参数 label 类型错误：需要文本"},
        ArgsCase{"bool_as_number", R"({"width":1,"label":"x","silent":1})",
                 "命令 print_x 的参数 silent 类型错误：需要布尔值"},
        ArgsCase{"array_instead_of_object", "[1,2]", "命令 print_x 的参数无效：需要一个 JSON 对象"},
        ArgsCase{"broken_json", R"({"width":)", "命令 print_x 的参数无效：需要一个 JSON 对象"},
        ArgsCase{"text_after_a_nul", std::string_view("{\"width\":1,\"label\":\"x\",\"silent\":true}\0{", 39),
                 "命令 print_x 的参数无效：需要一个 JSON 对象"}),
    [](const auto& info) { return std::string(info.param.label); });

// With no rules, empty argument text is read as an empty object.
TEST(ReadArgs, EmptyTextIsAnEmptyObject) {
  const auto result = read_args("desktop_info", "", {});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, Json::object());
}

// Keeps the result and the thread that delivered it, so inline, worker and main-runner answers can
// be told apart.
struct Recorded {
  std::optional<CommandResult> result;
  std::thread::id thread;
};

// The reply holds a reference to `recorded`, which must outlive every dispatch that uses it.
CommandRegistry::Reply record_into(Recorded& recorded) {
  return [&recorded](CommandResult result) {
    recorded.result = std::move(result);
    recorded.thread = std::this_thread::get_id();
  };
}

// The handler echoes its raw argument text, and the reply runs on the dispatching thread.
TEST(CommandRegistry, SyncCommandAnswersBeforeDispatchReturns) {
  QueueRunner main;
  ThreadPool workers(1);
  CommandRegistry registry(main, workers);
  registry.register_command("echo", CommandMode::Sync,
                            [](std::string_view args) -> CommandResult { return std::string(args); });
  Recorded recorded;
  registry.dispatch("echo", R"({"a":1})", record_into(recorded));
  ASSERT_TRUE(recorded.result.has_value());
  EXPECT_EQ(*recorded.result, CommandResult(R"({"a":1})"));
  EXPECT_EQ(recorded.thread, std::this_thread::get_id());
}

TEST(CommandRegistry, DispatchMatchesTheExactName) {
  QueueRunner main;
  ThreadPool workers(1);
  CommandRegistry registry(main, workers);
  registry.register_command("desktop_info", CommandMode::Sync,
                            [](std::string_view) -> CommandResult { return std::string("{}"); });
  // A different case, a trailing space, a prefix and the empty name all miss, and each is answered
  // with an error naming what was asked for.
  for (std::string_view name : {"Desktop_info", "desktop_info ", "desktop", ""}) {
    Recorded recorded;
    registry.dispatch(name, "{}", record_into(recorded));
    ASSERT_TRUE(recorded.result.has_value()) << name;
    ASSERT_FALSE(recorded.result->has_value()) << name;
    EXPECT_EQ(recorded.result->error(), "未知命令：" + std::string(name));
  }
}

// The handler's error text is passed through with no prefix added.
TEST(CommandRegistry, FailureTextReachesTheCallerUnchanged) {
  QueueRunner main;
  ThreadPool workers(1);
  CommandRegistry registry(main, workers);
  registry.register_command("rollback", CommandMode::Sync, [](std::string_view) -> CommandResult {
    return std::unexpected(std::string("删除标记文件失败：Permission denied"));
  });
  Recorded recorded;
  registry.dispatch("rollback", "{}", record_into(recorded));
  ASSERT_TRUE(recorded.result.has_value());
  EXPECT_EQ(*recorded.result,
            CommandResult(std::unexpected(std::string("删除标记文件失败：Permission denied"))));
}

TEST(CommandRegistry, DuplicateNameFailsRegistration) {
  QueueRunner main;
  ThreadPool workers(1);
  CommandRegistry registry(main, workers);
  const auto handler = [](std::string_view) -> CommandResult { return std::string("null"); };
  registry.register_command("list_printers", CommandMode::Sync, handler);
  // A second registration under the same name throws even with another mode, and the first
  // registration stays.
  EXPECT_THROW(registry.register_command("list_printers", CommandMode::Async, handler), std::logic_error);
  EXPECT_TRUE(registry.contains("list_printers"));
}

TEST(CommandRegistry, AsyncCommandRunsOnAWorkerAndAnswersOnTheMainRunner) {
  QueueRunner main;
  ThreadPool workers(1);
  CommandRegistry registry(main, workers);
  std::thread::id handler_thread;
  registry.register_command("check_update", CommandMode::Async,
                            [&handler_thread](std::string_view args) -> CommandResult {
                              handler_thread = std::this_thread::get_id();
                              return std::string(args);
                            });
  Recorded recorded;
  registry.dispatch("check_update", "null", record_into(recorded));
  // The worker may already have finished, but the reply waits for the main runner.
  EXPECT_FALSE(recorded.result.has_value()) << "answered before the main runner ran";
  main.run_next();  // waits for the worker's posted answer
  ASSERT_TRUE(recorded.result.has_value());
  EXPECT_EQ(*recorded.result, CommandResult("null"));
  EXPECT_EQ(recorded.thread, std::this_thread::get_id());
  // The handler ran on a worker, while the reply ran on this thread.
  EXPECT_NE(handler_thread, std::this_thread::get_id());
}

TEST(CommandRegistry, ABackendThatDoesNotAnswerFailsTheCommandAtItsBound) {
  QueueRunner main;
  ThreadPool workers(1);
  Gate gate;
  {
    // The 50 ms bound makes the registry answer on the handler's behalf while the handler is still
    // waiting on the gate.
    CommandRegistry registry(main, workers, workers, CommandBounds{std::chrono::milliseconds(50)});
    registry.register_command("remembered_password", CommandMode::Async,
                              [&gate](std::string_view) -> CommandResult {
                                gate.wait();
                                return std::string("late");
                              });
    // Counting replies shows the caller is answered exactly once.
    int replies = 0;
    Recorded recorded;
    registry.dispatch("remembered_password", "{}", [&](CommandResult result) {
      ++replies;
      recorded.result = std::move(result);
    });
    main.run_next();  // the deadline's answer: the handler is still waiting
    ASSERT_TRUE(recorded.result.has_value());
    EXPECT_EQ(*recorded.result,
              CommandResult(std::unexpected(
                  std::string("桌面命令 remembered_password 在 1 秒内没有完成，已停止等待，请稍后重试"))));
    gate.open();
    main.run_next();  // the late result is dropped
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(*recorded.result,
              CommandResult(std::unexpected(
                  std::string("桌面命令 remembered_password 在 1 秒内没有完成，已停止等待，请稍后重试"))));
  }
}

TEST(CommandRegistry, DownloadsRunOnTheirOwnThreads) {
  QueueRunner main;
  QueueRunner workers;
  ThreadPool downloads(1);
  // The third runner takes Long commands. `workers` is a QueueRunner, so async work runs only when
  // the test calls run_next on it.
  CommandRegistry registry(main, workers, downloads);
  Gate gate;
  registry.register_command("apply_update", CommandMode::Long, [&gate](std::string_view) -> CommandResult {
    gate.wait();
    return std::string("\"1\"");
  });
  registry.register_command("check_update", CommandMode::Async,
                            [](std::string_view) -> CommandResult { return std::string("null"); });
  Recorded download;
  Recorded check;
  registry.dispatch("apply_update", "{}", record_into(download));
  registry.dispatch("check_update", "{}", record_into(check));
  // The download holds the only download thread; the check still runs.
  workers.run_next();
  // Delivers the check's answer, which the worker posted to the main runner.
  main.run_next();
  ASSERT_TRUE(check.result.has_value());
  EXPECT_EQ(*check.result, CommandResult("null"));
  EXPECT_FALSE(download.result.has_value());
  gate.open();
  // Once the gate is open, the download pool's result reaches the main runner and is delivered
  // here.
  main.run_next();
  EXPECT_EQ(*download.result, CommandResult("\"1\""));
}

TEST(ThreadPool, ATaskStuckInABackendDoesNotHoldUpTheNext) {
  Gate gate;
  std::promise<void> second_ran;
  {
    // Built with 1 and 2, the pool must still run the second task while the first is blocked on
    // the gate.
    ThreadPool pool(1, 2);
    pool.post([&gate] { gate.wait(); });
    pool.post([&second_ran] { second_ran.set_value(); });
    second_ran.get_future().wait();  // would never return with one thread
    // Opening the gate before the block ends lets the stuck task finish, so no thread is left
    // waiting when the pool goes out of scope.
    gate.open();
  }
}

}  // namespace
}  // namespace tolvane
