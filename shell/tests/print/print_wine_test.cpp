// The Windows backend, run under Wine against a CUPS queue (Wine's spooler
// talks to the cupsd named by CUPS_SERVER). Usage: print_wine_test QUEUE
// Prints one line per failed check and exits non-zero when any failed.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/windows/winspool_print_device.h"
#include "print/print_commands.h"

namespace tolvane {
namespace {

// Counts the failed checks; main's exit status depends on this count.
int failures = 0;

void check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

// The result starts as an error, so a dispatch that has not answered by the time it returns is
// reported as "no reply".
CommandResult call(CommandRegistry& registry, std::string_view name, std::string args) {
  CommandResult result = std::unexpected(std::string("no reply"));
  registry.dispatch(name, std::move(args), [&](CommandResult r) { result = std::move(r); });
  return result;
}

std::string receipt_args(const std::string& printer) {
  constexpr int kWidth = 438, kHeight = 200;
  Json args;
  // Builds a 438x200 white RGBA image. The first 40 rows (438*40 pixels) have their three colour
  // bytes set to 0, and the fourth byte stays 255.
  std::vector<std::uint8_t> pixels(kWidth * kHeight * 4, 255);
  for (int i = 0; i < kWidth * 40; ++i) pixels[i * 4] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = 0;
  args["pixels"] = pixels;
  args["width"] = kWidth;
  args["height"] = kHeight;
  args["heightMm"] = 30;
  args["printerName"] = printer;
  return args.dump();
}

// Starts from a mode that already has orientation and copies set. The checks confirm that the
// paper bits are added to dmFields without dropping the others or changing dmCopies.
void page_settings_keep_the_drivers_other_fields() {
  DEVMODEW mode{};
  mode.dmFields = DM_ORIENTATION | DM_COPIES;
  mode.dmCopies = 2;
  PageSettings settings;
  settings.paper_size = 0;
  // Sizes are in tenths of a millimetre: 580 is 58.0 mm and 1200 is 120.0 mm.
  settings.paper_width = 580;
  settings.paper_length = 1200;
  settings.fields = kPageFieldPaperSize | kPageFieldPaperLength | kPageFieldPaperWidth;
  apply_page_settings(mode, settings);
  check(mode.dmPaperSize == 0 && mode.dmPaperWidth == 580 && mode.dmPaperLength == 1200,
        "page settings: custom size, 58.0 mm wide, 120.0 mm long");
  check(mode.dmFields == (DM_ORIENTATION | DM_COPIES | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH) &&
            mode.dmCopies == 2,
        "page settings: field mask extended, other fields kept");
}

}  // namespace
}  // namespace tolvane

int main(int argc, char** argv) {
  using namespace tolvane;
  // Exits with 2 on wrong usage and 1 when any check failed.
  if (argc != 2) {
    std::fprintf(stderr, "usage: print_wine_test QUEUE\n");
    return 2;
  }
  const std::string queue = argv[1];
  // One inline runner serves as every runner.
  InlineRunner runner;
  CommandRegistry registry(runner, runner);
  // Uses the real platform device rather than a fake.
  register_print_commands(registry, make_platform_print_device(), runner);

  page_settings_keep_the_drivers_other_fields();

  const auto listed = call(registry, "list_printers", "{}");
  check(listed.has_value(), "list_printers answers: " + (listed ? *listed : listed.error()));
  if (listed) {
    const Json names = Json::parse(*listed);
    check(names.is_array() && std::find(names.begin(), names.end(), queue) != names.end(),
          "list_printers names the queue " + queue);
  }

  // A name that matches no queue must give ok false. The message must start with the open-failure
  // prefix and be longer than it, which shows that the system's own text follows.
  const auto unknown = call(registry, "print_receipt_silent", receipt_args("没有这台打印机"));
  const std::string prefix = "打开打印机失败：";
  if (unknown) {
    const Json answer = Json::parse(*unknown);
    const std::string message = answer["message"].get<std::string>();
    check(!answer["ok"].get<bool>() && message.starts_with(prefix) && message.size() > prefix.size(),
          "unknown printer: " + *unknown);
  } else {
    check(false, "unknown printer: " + unknown.error());
  }

  // Pads the queue name with blanks to check that trimming works against the real spooler.
  const auto printed = call(registry, "print_receipt_silent", receipt_args("  " + queue + " "));
  check(printed && *printed == R"({"ok":true,"message":"已发送到打印机"})",
        "receipt printed: " + (printed ? *printed : printed.error()));

  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
