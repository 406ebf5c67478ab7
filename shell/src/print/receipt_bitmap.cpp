/*
 * Converts the page's top-down RGBA buffer into the bottom-up BGRA device bitmap, working in
 * place. It first reverses the row order by swapping rows in pairs through one row of scratch,
 * then swaps red and blue across all pixels.
 */
#include "print/receipt_bitmap.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace tolvane {

namespace {

// Swaps bytes 0 and 2 of every pixel, a word at a time.
void swap_red_blue(std::uint8_t* row, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i) {
    std::uint32_t px;
    std::memcpy(&px, row + i * 4, 4);
    // On a little-endian host byte 0 is the low byte, so the mask keeps green and the fourth byte
    // and exchanges the other two.
    px = (px & 0xff00ff00u) | ((px & 0x000000ffu) << 16) | ((px & 0x00ff0000u) >> 16);
    std::memcpy(row + i * 4, &px, 4);
  }
}

}  // namespace

DibBitmap to_device_bitmap(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  const std::size_t stride = std::size_t{width} * 4;
  std::uint8_t* data = rgba.data();
  std::vector<std::uint8_t> scratch(stride);
  // The loop stops when top and bottom meet. With 5 rows, rows 0↔4 and 1↔3 swap and row 2 stays; 0
  // or 1 rows swap nothing.
  for (std::size_t top = 0, bottom = height; top + 1 < bottom; ++top, --bottom) {
    std::uint8_t* a = data + top * stride;
    std::uint8_t* b = data + (bottom - 1) * stride;
    std::memcpy(scratch.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, scratch.data(), stride);
  }
  swap_red_blue(data, std::size_t{width} * height);
  return DibBitmap{width, height, std::move(rgba)};
}

}  // namespace tolvane
