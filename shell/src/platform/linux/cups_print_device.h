#pragma once
#include <cairo.h>
#include <cups/cups.h>

#include <memory>
#include <string>

#include "print/print_device.h"

namespace tolvane {

// Receipts on a CUPS queue. The spooler of CUPS takes documents, not drawing
// calls, so the "device context" is a PDF page of exactly the receipt's paper
// size drawn with cairo, and the job carries PageSize=Custom.58x<H>mm so that
// the queue keeps that size instead of its default paper. The bitmap spans
// the paper's width, whatever the queue's resolution.
// libcups is opened when printers are first listed or one is opened.
class CupsPrintDevice final : public PrintDevice {
 public:
  CupsPrintDevice() = default;
  ~CupsPrintDevice() override;
  CupsPrintDevice(const CupsPrintDevice&) = delete;
  CupsPrintDevice& operator=(const CupsPrintDevice&) = delete;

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
  struct DestDeleter {
    void operator()(cups_dest_t* dest) const;
  };
  struct InfoDeleter {
    void operator()(cups_dinfo_t* info) const;
  };
  struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const;
  };
  struct CairoDeleter {
    void operator()(cairo_t* cr) const;
  };

  std::unique_ptr<cups_dest_t, DestDeleter> dest_;
  std::unique_ptr<cups_dinfo_t, InfoDeleter> info_;
  PageSettings page_;
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface_;
  std::unique_ptr<cairo_t, CairoDeleter> cr_;
  std::string pdf_;
  std::string title_;
  int job_id_ = 0;
  int pages_ = 0;
};

}  // namespace tolvane
