/*
 * Implements the Windows print-spooler backend of PrintDevice. It lists printers, opens one by
 * name and copies its driver's device mode into an owned byte buffer, then patches the paper
 * fields in that buffer. It then creates a GDI printer context and stretches one bitmap across
 * each page. The members name_, printer_, mode_ and dc_ carry state from step to step, so the
 * calls must go in order: open, size, read, page settings, create context, start doc and page,
 * draw, end page and doc, delete context, close. The destructor releases the context before the
 * printer handle, which also covers a job that stops partway.
 */
#include "platform/windows/winspool_print_device.h"

#include <winspool.h>

#include <algorithm>

#include "platform/windows/win_text.h"

namespace tolvane {

// Paper size, width and length are always written. Only the matching dmFields bits mark them as
// changed, so a value whose field bit is clear sits in the mode without being flagged.
void apply_page_settings(DEVMODEW& mode, const PageSettings& settings) {
  mode.dmPaperSize = settings.paper_size;
  mode.dmPaperWidth = settings.paper_width;
  mode.dmPaperLength = settings.paper_length;
  if (settings.fields & kPageFieldPaperSize) mode.dmFields |= DM_PAPERSIZE;
  if (settings.fields & kPageFieldPaperLength) mode.dmFields |= DM_PAPERLENGTH;
  if (settings.fields & kPageFieldPaperWidth) mode.dmFields |= DM_PAPERWIDTH;
}

WinspoolPrintDevice::~WinspoolPrintDevice() {
  do_delete_dc();
  do_close_printer();
}

std::expected<std::vector<std::string>, std::string> WinspoolPrintDevice::do_list_printers() {
  constexpr DWORD kFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0;
  DWORD returned = 0;
  // With no buffer, this call only reports in `needed` how many bytes the level-4 records take. It
  // fails by design, so its result is not checked.
  EnumPrintersW(kFlags, nullptr, 4, nullptr, 0, &needed, &returned);
  std::vector<std::string> names;
  // Zero bytes needed means no printers: the result is an empty list, not an error.
  if (needed == 0) return names;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersW(kFlags, nullptr, 4, buffer.data(), needed, &needed, &returned)) {
    return std::unexpected(system_error_text(GetLastError()));
  }
  // Level 4 puts an array of PRINTER_INFO_4W at the front of the buffer, and the name strings live
  // in the same buffer. The buffer must therefore outlive this loop.
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) {
    if (!printers[i].pPrinterName) continue;
    // Names that are not valid UTF-16 cannot travel to the page; the core
    // drops the empty ones.
    if (auto name = to_utf8(printers[i].pPrinterName)) names.push_back(std::move(*name));
  }
  return names;
}

std::expected<void, std::string> WinspoolPrintDevice::do_open_printer(const std::string& name) {
  // Reopening first drops the previous handle and device mode. name_ is kept because
  // DocumentPropertiesW and CreateDCW later take the same wide name.
  do_close_printer();
  name_ = to_wide(name);
  if (!OpenPrinterW(name_.data(), &printer_, nullptr)) {
    printer_ = nullptr;
    return std::unexpected(system_error_text(GetLastError()));
  }
  return {};
}

long WinspoolPrintDevice::do_device_mode_size() {
  if (!printer_) return 0;
  // With no output buffer and no mode flags, DocumentPropertiesW returns the byte size the full
  // device mode needs, or a negative value on failure.
  return DocumentPropertiesW(nullptr, printer_, name_.data(), nullptr, nullptr, 0);
}

long WinspoolPrintDevice::do_read_device_mode(long size) {
  if (!printer_) return 0;
  // Never smaller than the public part, which the page settings write into.
  mode_.assign(std::max(static_cast<std::size_t>(size), sizeof(DEVMODEW)), 0);
  // DM_OUT_BUFFER fills mode_ with the driver's current settings. Success returns a positive value
  // and failure a negative one, which matches the caller's "zero or less fails" rule.
  return DocumentPropertiesW(nullptr, printer_, name_.data(), mode(), nullptr, DM_OUT_BUFFER);
}

void WinspoolPrintDevice::do_set_page_settings(const PageSettings& settings) {
  // Without a device mode read first there is nothing to patch, so the settings are dropped and
  // the context gets the driver's defaults.
  if (!mode_.empty()) apply_page_settings(*mode(), settings);
}

bool WinspoolPrintDevice::do_create_dc() {
  // Passing a null device mode makes CreateDCW use the driver's own defaults.
  dc_ = CreateDCW(nullptr, name_.c_str(), nullptr, mode_.empty() ? nullptr : mode());
  return dc_ != nullptr;
}

int WinspoolPrintDevice::do_start_doc(const DocInfo& info) {
  // The wide strings are kept as members, so the pointers stored in doc stay valid while StartDocW
  // runs. StartDocW returns a positive job identifier, or zero or less on failure.
  doc_name_ = to_wide(info.doc_name);
  datatype_ = to_wide(info.datatype);
  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = doc_name_.c_str();
  doc.lpszOutput = nullptr;
  doc.lpszDatatype = datatype_.c_str();
  return StartDocW(dc_, &doc);
}

int WinspoolPrintDevice::do_start_page() {
  return StartPage(dc_);
}

int WinspoolPrintDevice::do_draw(const DibBitmap& bitmap) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(bitmap.width);
  info.bmiHeader.biHeight = static_cast<LONG>(bitmap.height);  // positive: bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const int width = static_cast<int>(bitmap.width);
  const int height = static_cast<int>(bitmap.height);
  // The page lays a receipt out for the paper's width and asks for a paper
  // length at that scale: spread across the paper at the printer's
  // resolution, it ends where the page expects, as on a CUPS queue.
  const int dots_per_inch = GetDeviceCaps(dc_, LOGPIXELSX);
  const int paper_width = mode_.empty() ? 0 : mode()->dmPaperWidth;  // tenths of a millimetre
  // For example, at a paper width of 580 tenths of a millimetre and 203 dots per inch, MulDiv(580,
  // 203, 254) rounds 463.5 to 464 dots. Without a resolution or a paper width, the bitmap is drawn
  // at one dot per pixel.
  const int dest_width =
      dots_per_inch > 0 && paper_width > 0 ? MulDiv(paper_width, dots_per_inch, 254) : width;
  // The height scales by the same factor as the width, keeping the aspect ratio. For a 384 × 1000
  // bitmap, MulDiv(1000, 464, 384) gives 1208 dots.
  const int dest_height = MulDiv(height, dest_width, width);
  // StretchDIBits returns the number of scan lines it copied.
  return StretchDIBits(dc_, 0, 0, dest_width, dest_height, 0, 0, width, height, bitmap.bytes.data(), &info,
                       DIB_RGB_COLORS, SRCCOPY);
}

bool WinspoolPrintDevice::do_end_page() {
  // EndPage and EndDoc return a positive value on success.
  return EndPage(dc_) > 0;
}

bool WinspoolPrintDevice::do_end_doc() {
  return EndDoc(dc_) > 0;
}

void WinspoolPrintDevice::do_delete_dc() {
  // The handle is nulled after release so a second call, such as from the destructor after the job
  // already deleted the context, does nothing.
  if (dc_) DeleteDC(dc_);
  dc_ = nullptr;
}

void WinspoolPrintDevice::do_close_printer() {
  if (printer_) ClosePrinter(printer_);
  printer_ = nullptr;
  // The device mode belongs to the open printer and is cleared with it. Page settings then do
  // nothing until a mode is read again.
  mode_.clear();
}

std::shared_ptr<PrintDevice> make_platform_print_device() {
  // Each call gives a new device with no printer open.
  return std::make_shared<WinspoolPrintDevice>();
}

}  // namespace tolvane
