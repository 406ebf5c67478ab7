#pragma once
#include <string>

namespace tolvane::common {

// A QR code of `text` as PNG, 8 pixels a module with the standard quiet zone.
std::string qr_png(const std::string& text);

}  // namespace tolvane::common
