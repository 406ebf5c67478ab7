/*
 * Non-virtual front of the print backend. Each public step checks its input or logs a failed
 * result, then calls the matching do_ hook; the remaining steps pass straight through.
 */
#include "print/print_device.h"

#include <fmt/format.h>

#include "core/log.h"
#include "core/utf8.h"

namespace tolvane {

std::expected<std::vector<std::string>, std::string> PrintDevice::list_printers() {
  auto names = do_list_printers();
  if (!names) {
    log_line(fmt::format("枚举打印机失败：{}", names.error()));
    return names;
  }
  // Dropping these names here means every name the page receives can be passed back to
  // open_printer, which rejects the same two cases.
  std::erase_if(*names, [](const std::string& name) { return name.empty() || !is_valid_utf8(name); });
  return names;
}

std::expected<void, std::string> PrintDevice::open_printer(std::string_view name) {
  if (name.empty() || !is_valid_utf8(name)) {
    return std::unexpected(std::string("打印机名称无效"));
  }
  // The job logs the failure with its final message.
  return do_open_printer(std::string(name));
}

long PrintDevice::device_mode_size() {
  return do_device_mode_size();
}

long PrintDevice::read_device_mode(long size) {
  // A size of zero or less from device_mode_size never reaches the backend, and zero reads as
  // failure to the job.
  if (size <= 0) return 0;
  return do_read_device_mode(size);
}

void PrintDevice::set_page_settings(const PageSettings& settings) {
  do_set_page_settings(settings);
}

bool PrintDevice::create_dc() {
  return do_create_dc();
}

int PrintDevice::start_doc(const DocInfo& info) {
  return do_start_doc(info);
}

int PrintDevice::start_page() {
  return do_start_page();
}

int PrintDevice::draw(const DibBitmap& bitmap) {
  // The product is computed in 64 bits so it cannot wrap. For example, 384 × 1000 pixels needs
  // 1,536,000 bytes.
  const auto expected_size = std::uint64_t{bitmap.width} * bitmap.height * 4;
  if (bitmap.width == 0 || bitmap.height == 0 || bitmap.bytes.size() != expected_size) {
    log_line("绘制小票失败：位图尺寸与数据不符");
    return -1;
  }
  return do_draw(bitmap);
}

void PrintDevice::end_page() {
  // A failed page end is only logged, and the job still goes on to end the document.
  if (!do_end_page()) log_line("结束打印页失败");
}

bool PrintDevice::end_doc() {
  if (do_end_doc()) return true;
  log_line("结束打印文档失败");
  return false;
}

void PrintDevice::delete_dc() {
  do_delete_dc();
}

void PrintDevice::close_printer() {
  do_close_printer();
}

}  // namespace tolvane
