#pragma once
#include <cstdint>
#include <vector>

#include "print/print_device.h"

namespace tolvane {

// Turns the page's RGBA rows (top to bottom) into the device bitmap: red and
// blue swapped, green and the fourth byte kept, rows stored bottom-up so the
// first row of the receipt prints at the top. Works in place on `rgba`, whose
// size the caller has checked to be width × height × 4.
DibBitmap to_device_bitmap(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

}  // namespace tolvane
