#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// Which page settings the driver is told were changed; every other field of
// its configuration keeps the driver's current value.
enum PageField : std::uint32_t {
  kPageFieldPaperSize = 1u << 0,
  kPageFieldPaperLength = 1u << 1,
  kPageFieldPaperWidth = 1u << 2,
};

// Lengths in tenths of a millimetre, as the driver's configuration holds them.
struct PageSettings {
  std::int16_t paper_size = 0;  // 0: custom size
  std::int16_t paper_width = 0;
  std::int16_t paper_length = 0;
  std::uint32_t fields = 0;  // PageField bits
  bool operator==(const PageSettings&) const = default;
};

struct DocInfo {
  std::string doc_name;
  std::string datatype;
  bool operator==(const DocInfo&) const = default;
};

// 32 bits per pixel: blue, green, red and an unread fourth byte; rows stored
// bottom-up (last row first), `width` pixels each, no padding.
struct DibBitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;
};

// One printer at a time, driven step by step by the receipt job. Each public
// method checks its input, logs what went wrong and delegates to the backend's
// protected part; the job releases every resource it obtained in reverse order.
// Results keep the spooler's convention: zero or less means failure.
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;

  // Printer names in the spooler's order; empty or non-UTF-8 names are
  // dropped. Failure carries the system's error text.
  std::expected<std::vector<std::string>, std::string> list_printers();

  // Failure carries the system's error text.
  std::expected<void, std::string> open_printer(std::string_view name);
  long device_mode_size();
  long read_device_mode(long size);
  void set_page_settings(const PageSettings& settings);
  bool create_dc();
  int start_doc(const DocInfo& info);
  int start_page();
  int draw(const DibBitmap& bitmap);
  void end_page();
  // False when the job could not be handed over; on CUPS that is the moment
  // the page actually leaves for the queue.
  bool end_doc();
  void delete_dc();
  void close_printer();

 protected:
  virtual std::expected<std::vector<std::string>, std::string> do_list_printers() = 0;
  virtual std::expected<void, std::string> do_open_printer(const std::string& name) = 0;
  virtual long do_device_mode_size() = 0;
  virtual long do_read_device_mode(long size) = 0;
  virtual void do_set_page_settings(const PageSettings& settings) = 0;
  virtual bool do_create_dc() = 0;
  virtual int do_start_doc(const DocInfo& info) = 0;
  virtual int do_start_page() = 0;
  virtual int do_draw(const DibBitmap& bitmap) = 0;
  // The job ignores these results, as a spooler's own clean-up calls are;
  // a backend reports a failure so that it is logged.
  virtual bool do_end_page() = 0;
  virtual bool do_end_doc() = 0;
  virtual void do_delete_dc() = 0;
  virtual void do_close_printer() = 0;
};

// The backend of the platform the shell is built for.
std::shared_ptr<PrintDevice> make_platform_print_device();

}  // namespace tolvane
