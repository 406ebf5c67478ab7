#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "print/print_device.h"

namespace tolvane {

// The decoded arguments of one receipt print.
struct ReceiptArgs {
  std::vector<std::uint8_t> pixels;  // RGBA, rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t height_mm = 0;
  std::optional<std::string> printer_name;
};

// The answer of the print command: it never fails for printing problems.
struct PrintResult {
  bool ok = false;
  std::string message;
};

inline constexpr std::uint32_t kMaxReceiptHeightMm = 3276;  // paper length is a signed 16-bit field

// The page settings for a receipt of `height_mm`: custom size, 58 mm wide.
PageSettings receipt_page_settings(std::uint32_t height_mm);

// Prints one receipt as one page; see the messages in the implementation.
PrintResult print_receipt(PrintDevice& device, ReceiptArgs args);

}  // namespace tolvane
