/*
 * Renders text as a PNG QR code. libqrencode encodes it in 8-bit mode at error level M; each dark
 * module becomes an 8×8 black square on a white canvas; the drawing is offset by a 4-module
 * margin; core::encode_png turns the image into bytes.
 */
#include "modules/common/qr_picture.h"

#include <qrencode.h>

#include <memory>

#include "core/png.h"

namespace tolvane::common {

namespace {
struct QrFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
constexpr int kModulePixels = 8;
constexpr int kQuietModules = 4;
}  // namespace

std::string qr_png(const std::string& text) {
  // Version 0 lets libqrencode choose the smallest version that fits the text.
  std::unique_ptr<QRcode, QrFree> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M));
  if (!code) return {};
  // The canvas size adds the margin on both sides: a 21-module code gives (21 + 8) × 8 = 232
  // pixels.
  int side = (code->width + 2 * kQuietModules) * kModulePixels;
  core::RgbImage image(side, side, 255, 255, 255);
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // libqrencode marks a dark module in the lowest bit of its byte; the other bits are skipped
      // here.
      if (!(code->data[y * code->width + x] & 1)) continue;
      for (int dy = 0; dy < kModulePixels; ++dy)
        for (int dx = 0; dx < kModulePixels; ++dx)
          image.set((x + kQuietModules) * kModulePixels + dx, (y + kQuietModules) * kModulePixels + dy, 0, 0,
                    0);
    }
  }
  return core::encode_png(image);
}

}  // namespace tolvane::common
