#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "print/print_device.h"

namespace tolvane {

// Writes the receipt's page settings into a driver's device mode, keeping
// every other field as the driver gave it.
void apply_page_settings(DEVMODEW& mode, const PageSettings& settings);

// Receipts through the Windows print spooler and GDI: the device mode the
// driver gives, changed only in paper size, width and length, and the bitmap
// stretched across the paper's width at the printer's resolution.
class WinspoolPrintDevice final : public PrintDevice {
 public:
  WinspoolPrintDevice() = default;
  ~WinspoolPrintDevice() override;
  WinspoolPrintDevice(const WinspoolPrintDevice&) = delete;
  WinspoolPrintDevice& operator=(const WinspoolPrintDevice&) = delete;

 protected:
  std::expected<std::vector<std::string>, std::string> do_list_printers() override;
  std::expected<void, std::string> do_open_printer(const std::string& name) override;
  long do_device_mode_size() override;
  long do_read_device_mode(long size) override;
  void do_set_page_settings(const PageSettings& settings) override;
  bool do_create_dc() override;
  int do_start_doc(const DocInfo& info) override;
  int do_start_page() override;
  int do_draw(const DibBitmap& bitmap) override;
  bool do_end_page() override;
  bool do_end_doc() override;
  void do_delete_dc() override;
  void do_close_printer() override;

 private:
  DEVMODEW* mode() { return reinterpret_cast<DEVMODEW*>(mode_.data()); }

  std::wstring name_;
  HANDLE printer_ = nullptr;
  HDC dc_ = nullptr;
  // DEVMODEW plus the driver's private part; DEVMODEW alignment is enough
  // for a buffer from the free store.
  std::vector<BYTE> mode_;
  std::wstring doc_name_;
  std::wstring datatype_;
};

}  // namespace tolvane
