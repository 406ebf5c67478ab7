#include "print/receipt_job.h"

#include <fmt/format.h>

#include <utility>

#include "core/log.h"
#include "print/receipt_bitmap.h"

namespace tolvane {

namespace {

constexpr std::string_view kWhitespace = " \t\n\v\f\r";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kWhitespace);
  return text.substr(first, last - first + 1);
}

// Runs a release step when the scope ends, so every path releases what it
// obtained, latest first.
template <typename F>
class Release {
 public:
  explicit Release(F f) : f_(std::move(f)) {}
  ~Release() { f_(); }
  Release(const Release&) = delete;
  Release& operator=(const Release&) = delete;

 private:
  F f_;
};

PrintResult failed(std::string message) {
  log_line(fmt::format("打印小票失败：{}", message));
  return PrintResult{false, std::move(message)};
}

// Checks the bitmap before any printer is touched: a mismatched buffer would
// make the driver read past its end.
std::optional<std::string> check_bitmap(const ReceiptArgs& args) {
  if (args.width == 0 || args.height == 0) {
    return fmt::format("小票图像尺寸无效：宽 {}、高 {} 像素", args.width, args.height);
  }
  const auto expected = std::uint64_t{args.width} * args.height * 4;
  if (args.pixels.size() != expected) {
    return fmt::format("小票图像数据长度不符：应为 {} 字节，实际为 {} 字节", expected, args.pixels.size());
  }
  if (args.height_mm > kMaxReceiptHeightMm) {
    return fmt::format("小票过长：纸张长度最多 {} 毫米，实际为 {} 毫米", kMaxReceiptHeightMm, args.height_mm);
  }
  return std::nullopt;
}

}  // namespace

PageSettings receipt_page_settings(std::uint32_t height_mm) {
  return PageSettings{
      .paper_size = 0,
      .paper_width = 580,
      .paper_length = static_cast<std::int16_t>(height_mm * 10),
      .fields = kPageFieldPaperSize | kPageFieldPaperLength | kPageFieldPaperWidth,
  };
}

PrintResult print_receipt(PrintDevice& device, ReceiptArgs args) {
  const std::string_view name = args.printer_name ? trim(*args.printer_name) : std::string_view{};
  if (name.empty()) return failed("尚未设置本机打印机，请在「设置 → 打印设置」中选择");
  if (auto problem = check_bitmap(args)) return failed(std::move(*problem));

  if (auto opened = device.open_printer(name); !opened) {
    return failed("打开打印机失败：" + opened.error());
  }
  Release close_printer([&] { device.close_printer(); });

  const long size = device.device_mode_size();
  if (size <= 0) return failed("获取打印机配置失败");
  if (device.read_device_mode(size) <= 0) return failed("读取打印机配置失败");
  device.set_page_settings(receipt_page_settings(args.height_mm));

  if (!device.create_dc()) return failed("创建打印设备上下文失败");
  Release delete_dc([&] { device.delete_dc(); });

  const DibBitmap bitmap = to_device_bitmap(std::move(args.pixels), args.width, args.height);

  if (device.start_doc(DocInfo{"小票", "RAW"}) <= 0) return failed("启动打印文档失败");
  if (device.start_page() <= 0) {
    device.end_doc();
    return failed("启动打印页失败");
  }
  int drawn = 0;
  {
    Release end_page([&] { device.end_page(); });
    drawn = device.draw(bitmap);
  }
  // Ending the document is where the spooler takes the job; a receipt that
  // never reached the queue must not be reported as sent.
  const bool handed_over = device.end_doc();
  if (drawn < 0) return failed("绘制小票失败");
  if (!handed_over) return failed("提交打印任务失败");
  return PrintResult{true, "已发送到打印机"};
}

}  // namespace tolvane
