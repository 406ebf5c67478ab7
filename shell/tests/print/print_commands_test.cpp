/*
 * Tests the print commands through the command registry. The list and print commands are called by
 * name with JSON argument text, and their replies are compared as exact JSON text or error
 * strings. A fake device records which steps ran, so each test checks both the reply and what
 * reached the printer. A printing failure comes back as an ok:false answer, while bad arguments
 * and a stalled spooler fail the call itself. A parameterised test runs each command against a
 * blocking spooler with a real queue runner and thread pools; the last tests call
 * decode_receipt_args directly.
 */
#include "print/print_commands.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "../core/test_threads.h"

#include "command_harness.h"
#include "fake_print_device.h"
#include "print/receipt_args.h"

namespace tolvane {
namespace {

// Shares one fake device between the test and the harness, so fields set on device_ before call()
// shape the reply.
class PrintCommands : public testing::Test {
 protected:
  // Calls the named command with raw argument text and returns its reply.
  CommandResult call(std::string_view name, std::string args) { return harness_.call(name, std::move(args)); }

  std::shared_ptr<FakePrintDevice> device_ = std::make_shared<FakePrintDevice>();
  CommandHarness harness_{device_};
};

TEST_F(PrintCommands, ListsPrinterNamesInTheSpoolersOrderSkippingEmptyAndBrokenOnes) {
  // The empty name and the name ending in a byte that is never valid UTF-8 are left out of the
  // reply; the other two keep their spooler order.
  device_->printers = std::vector<std::string>{"后台", "", "Front Desk", "bad\xff"};
  EXPECT_EQ(call("list_printers", "{}"), R"(["后台","Front Desk"])");
  // An empty list is still a success, answered as an empty JSON array.
  device_->printers = std::vector<std::string>{};
  EXPECT_EQ(call("list_printers", "{}"), "[]");
}

TEST_F(PrintCommands, ListFailureCarriesTheSystemsText) {
  device_->printers = std::unexpected(std::string("RPC 服务器不可用。"));
  // The spooler's own error text is appended after the command's fixed prefix.
  EXPECT_EQ(call("list_printers", "{}"), std::unexpected(std::string("枚举打印机失败：RPC 服务器不可用。")));
}

TEST_F(PrintCommands, PrintAnswersOkAndMessageInThatOrder) {
  const auto reply =
      call("print_receipt_silent",
           R"({"pixels":[255,0,0,255],"width":1,"height":1,"heightMm":10,"printerName":" P "})");
  EXPECT_EQ(reply, R"({"ok":true,"message":"已发送到打印机"})");
  // The blanks around " P " are trimmed before the printer is opened.
  EXPECT_EQ(device_->opened_name, "P");
  ASSERT_TRUE(device_->drawn);
  // The RGBA pixel 255,0,0,255 arrives as 0,0,255,255, because the first and third bytes swap for
  // the device.
  EXPECT_EQ(device_->drawn->bytes, (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST_F(PrintCommands, PrintingProblemsAreAnAnswerNotAFailure) {
  device_->open_error = "找不到打印机。";
  EXPECT_EQ(call("print_receipt_silent",
                 R"({"pixels":[1,2,3,4],"width":1,"height":1,"heightMm":10,"printerName":"X"})"),
            R"({"ok":false,"message":"打开打印机失败：找不到打印机。"})");
  // A 1x1 image needs 4 bytes but only 3 are given. The call still succeeds, and the message names
  // both counts.
  EXPECT_EQ(call("print_receipt_silent",
                 R"({"pixels":[1,2,3],"width":1,"height":1,"heightMm":10,"printerName":"X"})"),
            R"({"ok":false,"message":"小票图像数据长度不符：应为 4 字节，实际为 3 字节"})");
}

// Holds one command to run, its argument text, and the error expected when the bound runs out.
struct StalledSpooler {
  const char* command;
  const char* args;
  const char* text;
};

class PrintCommandsWithAStalledSpooler : public testing::TestWithParam<StalledSpooler> {};

// A spooler that stops answering (a network printer gone, a hung cupsd) must
// neither freeze the window nor leave the page waiting: the command runs off
// the window's thread and fails at its bound; the late result is dropped.
TEST_P(PrintCommandsWithAStalledSpooler, FailsAtItsBoundOffTheWindowsThread) {
  // Remembered so the spooler hook can tell whether the command reached the spooler on the test's
  // own thread.
  const std::thread::id window_thread = std::this_thread::get_id();
  Gate gate;
  bool ran_on_window_thread = false;
  auto device = std::make_shared<FakePrintDevice>();
  // On the test's thread the hook sets the flag and returns at once. On any other thread it blocks
  // until the gate opens, which imitates a spooler that stops answering.
  device->on_spooler = [&] {
    if (std::this_thread::get_id() == window_thread) {
      ran_on_window_thread = true;
      return;
    }
    gate.wait();
  };
  // Replies reach the callback only when the test calls main.run_next(). The separate one-thread
  // printer pool is handed to register_print_commands.
  QueueRunner main;
  ThreadPool workers(1);
  ThreadPool printer(1);
  // The registry's bound here is 50 ms.
  CommandRegistry registry(main, workers, workers, CommandBounds{std::chrono::milliseconds(50)});
  register_print_commands(registry, device, printer);
  std::vector<CommandResult> replies;
  registry.dispatch(GetParam().command, GetParam().args,
                    [&](CommandResult r) { replies.push_back(std::move(r)); });
  // Asserted: the steps below would wait for ever on a command answered at once.
  ASSERT_FALSE(ran_on_window_thread);
  // Nothing may have answered yet, because the spooler is blocked and the bound has not run.
  ASSERT_TRUE(replies.empty());
  main.run_next();  // the bound
  // Opening the gate lets the blocked spooler call return, so its result is queued on main behind
  // the timeout.
  gate.open();
  main.run_next();  // the late result
  // Two queued tasks ran on main, yet exactly one reply came back.
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], std::unexpected(std::string(GetParam().text)));
}

// Each instance is named after its command.
INSTANTIATE_TEST_SUITE_P(
    Commands, PrintCommandsWithAStalledSpooler,
    testing::Values(
        StalledSpooler{"list_printers", "{}", "系统打印服务在 1 秒内没有列出打印机，请检查打印服务后重试"},
        StalledSpooler{"print_receipt_silent",
                       R"({"pixels":[1,2,3,4],"width":1,"height":1,"heightMm":10,"printerName":"X"})",
                       "打印机在 1 秒内没有响应，小票可能稍后才打出，请先查看打印机再决定是否重打"}),
    [](const auto& info) { return std::string(info.param.command); });

// Holds one malformed argument text and the exact error the call must fail with.
struct BadArgs {
  const char* name;
  const char* json;
  const char* error;
};

// Mixes in the fixture so each case uses the shared fake device and harness.
class PrintCommandBadArgs : public PrintCommands, public testing::WithParamInterface<BadArgs> {};

TEST_P(PrintCommandBadArgs, FailsTheCallBeforePrinting) {
  const auto reply = call("print_receipt_silent", GetParam().json);
  // If the call succeeds by mistake, the printed reply shows what came back.
  ASSERT_FALSE(reply.has_value()) << *reply;
  EXPECT_EQ(reply.error(), GetParam().error);
  // No device call may happen, because the arguments are checked before the printer is touched.
  EXPECT_TRUE(device_->calls.empty());
}

constexpr const char* kWidthType = "命令 print_receipt_silent 的参数 width 类型错误：需要无符号 32 位整数";
constexpr const char* kPixelsType = "命令 print_receipt_silent 的参数 pixels 类型错误：需要 0–255 的字节数组";
constexpr const char* kNotObject = "命令 print_receipt_silent 的参数无效：需要一个 JSON 对象";

// These widths fail the type check: fractional, negative, quoted, or 4294967296, which is 2^32 and
// one past the largest 32-bit unsigned value. A pixel above 255, a negative, a fraction, an
// exponent form, null, or an object in place of the array fails the pixels check. A trailing comma
// inside pixels is also reported as a pixels type error. Truncated text, a missing comma, an
// array, trailing text and a broken extra member fail as not an object.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintCommandBadArgs,
    testing::Values(
        BadArgs{"fractional_width", R"({"pixels":[],"width":1.5,"height":1,"heightMm":1})", kWidthType},
        BadArgs{"negative_width", R"({"pixels":[],"width":-1,"height":1,"heightMm":1})", kWidthType},
        BadArgs{"width_too_big", R"({"pixels":[],"width":4294967296,"height":1,"heightMm":1})", kWidthType},
        BadArgs{"width_as_text", R"({"pixels":[],"width":"1","height":1,"heightMm":1})", kWidthType},
        BadArgs{"missing_height", R"({"pixels":[],"width":1,"heightMm":1})",
                "命令 print_receipt_silent 缺少参数 height"},
        BadArgs{"negative_height_mm", R"({"pixels":[],"width":1,"height":1,"heightMm":-3})",
                "命令 print_receipt_silent 的参数 heightMm 类型错误：需要无符号 32 位整数"},
        BadArgs{"name_as_number", R"({"pixels":[],"width":1,"height":1,"heightMm":1,"printerName":5})",
                "命令 print_receipt_silent 的参数 printerName 类型错误：需要文本"},
        BadArgs{"missing_pixels", R"({"width":1,"height":1,"heightMm":1})",
                "命令 print_receipt_silent 缺少参数 pixels"},
        BadArgs{"pixel_over_255", R"({"pixels":[1,256],"width":1,"height":1,"heightMm":1})", kPixelsType},
        BadArgs{"pixel_negative", R"({"pixels":[-1],"width":1,"height":1,"heightMm":1})", kPixelsType},
        BadArgs{"pixel_fraction", R"({"pixels":[1.5],"width":1,"height":1,"heightMm":1})", kPixelsType},
        BadArgs{"pixel_exponent", R"({"pixels":[1e2],"width":1,"height":1,"heightMm":1})", kPixelsType},
        BadArgs{"pixel_null", R"({"pixels":[null],"width":1,"height":1,"heightMm":1})", kPixelsType},
        BadArgs{"pixels_object", R"({"pixels":{"0":1},"width":1,"height":1,"heightMm":1})", kPixelsType},
        BadArgs{"cut_off", R"({"width":1,"height":1,"heightMm":1,"pixels":[1,2)", kNotObject},
        BadArgs{"pixels_missing_comma", R"({"pixels":[1 2],"width":1,"height":1,"heightMm":1})", kNotObject},
        BadArgs{"trailing_comma", R"({"pixels":[1,2,],"width":1,"height":1,"heightMm":1})", kPixelsType},
        BadArgs{"not_an_object", R"([1,2,3])", kNotObject},
        BadArgs{"trailing_text", R"({"pixels":[],"width":1,"height":1,"heightMm":1} x)", kNotObject},
        BadArgs{"broken_member", R"({"pixels":[],"width":1,"height":1,"heightMm":1,"x":[1,})", kNotObject}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a 37x3 image of 4*37*3 = 444 bytes from a fixed-seed generator. The test checks that the
// decoder agrees with what the general JSON writer produces, both compact and indented.
TEST(ReceiptArgs, DecodesWhatTheGeneralParserReads) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  Json object;
  std::vector<std::uint8_t> pixels(4 * 37 * 3);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(byte(random));
  // The extra member is ignored, but its string holds a quote and brackets, so the decoder must
  // skip it without taking them as structure.
  object["extra"] = {{"nested", {1, "a\"]}", nullptr}}};
  object["pixels"] = pixels;
  object["width"] = 37;
  object["height"] = 3;
  object["heightMm"] = 5;
  // The quote inside the name checks that escapes are undone.
  object["printerName"] = "收银台 \"1\"";
  // Compact as the page sends it, and indented with white space everywhere.
  for (const std::string& text : {object.dump(), object.dump(2)}) {
    auto args = decode_receipt_args(text);
    ASSERT_TRUE(args) << args.error();
    EXPECT_EQ(args->pixels, pixels);
    EXPECT_EQ(args->width, 37u);
    EXPECT_EQ(args->height, 3u);
    EXPECT_EQ(args->height_mm, 5u);
    EXPECT_EQ(args->printer_name, "收银台 \"1\"");
  }
}

// A null printerName and an absent one both decode as no name. Zero sizes and empty pixels pass
// decoding, and the second text also reorders the members and adds spaces.
TEST(ReceiptArgs, NullOrAbsentPrinterNameAndEmptyPixels) {
  for (const char* text : {R"({"pixels":[ ],"width":0,"height":0,"heightMm":0,"printerName":null})",
                           R"( { "heightMm" : 0 , "height":0,"width":0, "pixels" : [] } )"}) {
    auto args = decode_receipt_args(text);
    ASSERT_TRUE(args) << args.error();
    EXPECT_TRUE(args->pixels.empty());
    EXPECT_FALSE(args->printer_name);
  }
}

}  // namespace
}  // namespace tolvane
