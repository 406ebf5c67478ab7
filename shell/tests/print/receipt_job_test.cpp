/*
 * Tests print_receipt against the fake device and judges each call by its PrintResult and the
 * exact sequence of device steps. A full job opens the printer, reads the device mode, sets the
 * page, creates a device context, starts the document and page, draws, ends the page and document,
 * then deletes the context and closes the printer. The failure cases show that a failing step
 * stops the job and releases only what was acquired before it, in reverse order. Bad input is
 * refused before any device call, and the page-size and pixel-order tests check what the device
 * was handed.
 */
#include "print/receipt_job.h"

#include <gtest/gtest.h>

#include "fake_print_device.h"

namespace tolvane {
namespace {

using Calls = std::vector<std::string>;

// Builds valid arguments: a width x height all-white RGBA image at 4 bytes per pixel, so the
// default 2x2 image is 16 bytes.
ReceiptArgs receipt(std::uint32_t width = 2, std::uint32_t height = 2, std::uint32_t height_mm = 120,
                    std::optional<std::string> name = "小票机") {
  ReceiptArgs args;
  args.width = width;
  args.height = height;
  args.height_mm = height_mm;
  args.printer_name = std::move(name);
  // Because width is made a size_t first, the product is computed in size_t rather than 32 bits.
  args.pixels.assign(std::size_t{width} * height * 4, 255);
  return args;
}

// read_mode is given the size the mode-size step returned, which is 220 by the fake's default.
const Calls kFullJob{"open",       "mode_size", "read_mode 220", "set_page", "create_dc", "start_doc",
                     "start_page", "draw",      "end_page",      "end_doc",  "delete_dc", "close"};

TEST(ReceiptJob, PrintsOnePageAndReleasesInOrder) {
  FakePrintDevice device;
  const PrintResult result = print_receipt(device, receipt());
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.message, "已发送到打印机");
  EXPECT_EQ(device.calls, kFullJob);
  ASSERT_TRUE(device.doc);
  // The document is started with the name and the RAW type shown.
  EXPECT_EQ(*device.doc, (DocInfo{"小票", "RAW"}));
}

struct FailureCase {
  const char* name;
  // Sets one fake field so that the chosen step fails.
  void (*fail)(FakePrintDevice&);
  const char* message;
  Calls calls;
};

class ReceiptJobFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ReceiptJobFailure, AnswersTheStepsMessageAndReleasesWhatItOpened) {
  FakePrintDevice device;
  GetParam().fail(device);
  const PrintResult result = print_receipt(device, receipt());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, GetParam().message);
  // The whole call list is compared, so a missing release or an extra step both fail the case.
  EXPECT_EQ(device.calls, GetParam().calls);
}

// A failed open releases nothing. A mode size of 0 or -1, or a failed read, closes only the
// printer. Once the context exists, a failure also deletes it. After the document has started, a
// failed page start still ends the document, but no end_page is called. A failing draw or end of
// document still runs the full sequence of steps.
INSTANTIATE_TEST_SUITE_P(
    Steps, ReceiptJobFailure,
    testing::Values(FailureCase{"open",
                                [](FakePrintDevice& d) { d.open_error = "拒绝访问。"; },
                                "打开打印机失败：拒绝访问。",
                                {"open"}},
                    FailureCase{"mode_size_zero",
                                [](FakePrintDevice& d) { d.mode_size = 0; },
                                "获取打印机配置失败",
                                {"open", "mode_size", "close"}},
                    FailureCase{"mode_size_negative",
                                [](FakePrintDevice& d) { d.mode_size = -1; },
                                "获取打印机配置失败",
                                {"open", "mode_size", "close"}},
                    FailureCase{"read_mode",
                                [](FakePrintDevice& d) { d.mode_read = -1; },
                                "读取打印机配置失败",
                                {"open", "mode_size", "read_mode 220", "close"}},
                    FailureCase{"create_dc",
                                [](FakePrintDevice& d) { d.dc_ok = false; },
                                "创建打印设备上下文失败",
                                {"open", "mode_size", "read_mode 220", "set_page", "create_dc", "close"}},
                    FailureCase{"start_doc",
                                [](FakePrintDevice& d) { d.doc_result = 0; },
                                "启动打印文档失败",
                                {"open", "mode_size", "read_mode 220", "set_page", "create_dc", "start_doc",
                                 "delete_dc", "close"}},
                    FailureCase{"start_page",
                                [](FakePrintDevice& d) { d.page_result = 0; },
                                "启动打印页失败",
                                {"open", "mode_size", "read_mode 220", "set_page", "create_dc", "start_doc",
                                 "start_page", "end_doc", "delete_dc", "close"}},
                    FailureCase{"draw", [](FakePrintDevice& d) { d.draw_result = -1; }, "绘制小票失败",
                                kFullJob},
                    FailureCase{"end_doc", [](FakePrintDevice& d) { d.end_doc_ok = false; },
                                "提交打印任务失败", kFullJob}),
    [](const auto& info) { return std::string(info.param.name); });

// A draw result of 0 is not a failure, unlike the -1 used in the draw case.
TEST(ReceiptJob, DrawingThatCopiedNoLinesStillCountsAsSent) {
  FakePrintDevice device;
  device.draw_result = 0;
  EXPECT_TRUE(print_receipt(device, receipt()).ok);
}

TEST(ReceiptJob, OpensTheTrimmedName) {
  FakePrintDevice device;
  // Spaces, tabs and line ends are stripped from both ends, while the inner space stays.
  EXPECT_TRUE(print_receipt(device, receipt(2, 2, 120, " \t 前台 小票机 \r\n")).ok);
  EXPECT_EQ(device.opened_name, "前台 小票机");
}

struct RefusedCase {
  const char* name;
  ReceiptArgs args;
  const char* message_part;
};

class ReceiptJobRefused : public testing::TestWithParam<RefusedCase> {};

// Every refused case leaves the fake's call list empty.
TEST_P(ReceiptJobRefused, AnswersNotOkWithoutTouchingThePrinter) {
  FakePrintDevice device;
  const PrintResult result = print_receipt(device, GetParam().args);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find(GetParam().message_part), std::string::npos) << result.message;
  EXPECT_TRUE(device.calls.empty());
}

// Keeps the 2x2 size, which needs 16 bytes, but resizes the buffer, so sizes of 15 and 20 trigger
// the length-mismatch message.
ReceiptArgs with_pixels(std::size_t size) {
  ReceiptArgs args = receipt();
  args.pixels.resize(size);
  return args;
}

// A missing, empty or all-blank name gives the same not-set message, and a zero width or height
// fails the size check. 3277 mm is refused: in tenths it would be 32770, above the int16_t maximum
// of 32767, while 3276 mm gives 32760.
INSTANTIATE_TEST_SUITE_P(Inputs, ReceiptJobRefused,
                         testing::Values(RefusedCase{"no_name", receipt(2, 2, 120, std::nullopt),
                                                     "尚未设置本机打印机，请在「设置 → 打印设置」中选择"},
                                         RefusedCase{"empty_name", receipt(2, 2, 120, ""),
                                                     "尚未设置本机打印机，请在「设置 → 打印设置」中选择"},
                                         RefusedCase{"blank_name", receipt(2, 2, 120, "   "),
                                                     "尚未设置本机打印机，请在「设置 → 打印设置」中选择"},
                                         RefusedCase{"short_pixels", with_pixels(15),
                                                     "小票图像数据长度不符：应为 16 字节，实际为 15 字节"},
                                         RefusedCase{"long_pixels", with_pixels(20),
                                                     "小票图像数据长度不符：应为 16 字节，实际为 20 字节"},
                                         RefusedCase{"zero_width", receipt(0, 2), "小票图像尺寸无效"},
                                         RefusedCase{"zero_height", receipt(2, 0), "小票图像尺寸无效"},
                                         RefusedCase{"too_long", receipt(2, 2, 3277),
                                                     "小票过长：纸张长度最多 3276 毫米"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReceiptJob, SetsCustomPaperOf58MmByTheReceiptsLength) {
  const std::uint32_t all = kPageFieldPaperSize | kPageFieldPaperLength | kPageFieldPaperWidth;
  // The length goes in tenths of a millimetre: 120 mm gives 1200, and the bounds 1 and 3276 give
  // 10 and 32760.
  for (const auto& [height_mm, tenths] : {std::pair{120u, 1200}, {1u, 10}, {3276u, 32760}}) {
    FakePrintDevice device;
    ASSERT_TRUE(print_receipt(device, receipt(2, 2, height_mm)).ok);
    ASSERT_TRUE(device.page);
    // Whatever the receipt's length, the page uses paper size 0, a width of 580 (58.0 mm), and all
    // three field bits.
    EXPECT_EQ(*device.page, (PageSettings{0, 580, static_cast<std::int16_t>(tenths), all})) << height_mm;
  }
}

TEST(ReceiptJob, HandsTheDeviceBgrRowsBottomUp) {
  // Two pixels per row; row 0 red then blue, row 1 green then half-grey with
  // a see-through fourth byte, row 2 black.
  ReceiptArgs args = receipt(2, 3);
  args.pixels = {255, 0,   0, 255, 0,   0,  255, 255,  //
                 0,   255, 0, 255, 128, 64, 32,  0,    //
                 0,   0,   0, 255, 0,   0,  0,   255};
  FakePrintDevice device;
  ASSERT_TRUE(print_receipt(device, std::move(args)).ok);
  ASSERT_TRUE(device.drawn);
  EXPECT_EQ(device.drawn->width, 2u);
  EXPECT_EQ(device.drawn->height, 3u);
  // The rows are reversed, and in each pixel the first and third bytes swap while the fourth
  // stays. For example, 128,64,32,0 becomes 32,64,128,0 with its 0 kept.
  const std::vector<std::uint8_t> expected{
      0, 0,   0,   255, 0,   0,  0,   255,   // last row first
      0, 255, 0,   255, 32,  64, 128, 0,     //
      0, 0,   255, 255, 255, 0,  0,   255};  // first row, red is 0,0,255,255
  EXPECT_EQ(device.drawn->bytes, expected);
}

}  // namespace
}  // namespace tolvane
