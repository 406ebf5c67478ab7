/*
 * Stands in for the platform print device in tests. Each protected do_ override appends a short
 * tag to calls and returns a value taken from a public field. A test sets those fields first, runs
 * the code under test, and then compares calls with the step sequence it expects. The name, page
 * settings, document info and bitmap handed in are kept so the test can check them afterwards.
 * on_spooler runs only inside listing and opening, which lets a test block or observe the thread
 * that reaches the spooler.
 */
#pragma once
#include <fmt/format.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "print/print_device.h"

namespace tolvane {

// Records every call in order; each step's result can be set to fail.
class FakePrintDevice final : public PrintDevice {
 public:
  // Holds one entry per override call, in call order. read_mode entries carry the size asked for,
  // as in "read_mode 220".
  std::vector<std::string> calls;
  // Listing returns this value as it is, so holding an error here makes listing fail with that
  // text.
  std::expected<std::vector<std::string>, std::string> printers = std::vector<std::string>{};
  // When set, opening still records the name and then fails with this text.
  std::optional<std::string> open_error;
  // Returned as the device-mode size. The default 220 shows up in the read_mode tag, and the
  // receipt job tests use 0 or -1 to make this step fail.
  long mode_size = 220;
  // These are the results of the remaining steps. The receipt job tests set the read to -1,
  // start_doc or start_page to 0, and draw to -1 to fail a step; a draw result of 0 still counts
  // as sent.
  long mode_read = 1;
  bool dc_ok = true;
  int doc_result = 7;
  int page_result = 1;
  int draw_result = 1;
  bool end_doc_ok = true;
  // Called as the spooler is first asked (listing or opening), on the
  // calling thread: a test holds the spooler there.
  std::function<void()> on_spooler;

  // Captured arguments stay empty until the matching step runs, so a test can also tell whether
  // that step was reached.
  std::string opened_name;
  std::optional<PageSettings> page;
  std::optional<DocInfo> doc;
  std::optional<DibBitmap> drawn;

 protected:
  std::expected<std::vector<std::string>, std::string> do_list_printers() override {
    calls.push_back("list");
    if (on_spooler) on_spooler();
    return printers;
  }
  std::expected<void, std::string> do_open_printer(const std::string& name) override {
    calls.push_back("open");
    if (on_spooler) on_spooler();
    opened_name = name;
    // The name is recorded before the failure so a test can check the trimmed name even when the
    // open is refused.
    if (open_error) return std::unexpected(*open_error);
    return {};
  }
  long do_device_mode_size() override {
    calls.push_back("mode_size");
    return mode_size;
  }
  long do_read_device_mode(long size) override {
    calls.push_back(fmt::format("read_mode {}", size));
    return mode_read;
  }
  void do_set_page_settings(const PageSettings& settings) override {
    calls.push_back("set_page");
    page = settings;
  }
  bool do_create_dc() override {
    calls.push_back("create_dc");
    return dc_ok;
  }
  int do_start_doc(const DocInfo& info) override {
    calls.push_back("start_doc");
    doc = info;
    return doc_result;
  }
  int do_start_page() override {
    calls.push_back("start_page");
    return page_result;
  }
  int do_draw(const DibBitmap& bitmap) override {
    calls.push_back("draw");
    drawn = bitmap;
    return draw_result;
  }
  // Ending a page always succeeds here, so no test can make that step fail.
  bool do_end_page() override {
    calls.push_back("end_page");
    return true;
  }
  bool do_end_doc() override {
    calls.push_back("end_doc");
    return end_doc_ok;
  }
  void do_delete_dc() override { calls.push_back("delete_dc"); }
  void do_close_printer() override { calls.push_back("close"); }
};

}  // namespace tolvane
