/*
 * Renders captcha text into a 120 × 40 PNG. It paints a light background and four pale random
 * lines, then draws each character as a scaled, slanted bitmap glyph in its own cell at a jittered
 * spot. Two dark lines across the width and 220 dark dots go on top. Every random choice comes
 * from libsodium's uniform generator.
 */
#include "modules/captcha/captcha_image.h"

#include <sodium.h>

#include <cstdlib>

#include "core/png.h"
#include "modules/captcha/bitmap_font.h"

namespace tolvane::captcha {

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 40;
// Each glyph pixel becomes a 3 × 3 block, so a 5 × 7 glyph covers 15 × 21 pixels.
constexpr int kScale = 3;

// Uniform in [0, bound), with no modulo bias.
int random_below(int bound) {
  return static_cast<int>(randombytes_uniform(static_cast<std::uint32_t>(bound)));
}

struct Color {
  std::uint8_t r, g, b;
};

// Red and green fall in 20..129 and blue in 40..159, which keeps the ink dark against the light
// background.
Color dark_color() {
  return {static_cast<std::uint8_t>(20 + random_below(110)),
          static_cast<std::uint8_t>(20 + random_below(110)),
          static_cast<std::uint8_t>(40 + random_below(120))};
}

// An integer Bresenham line: err tracks the distance from the ideal line, and each step moves in
// x, in y or in both. This works in every octant and paints both end points.
void draw_line(core::RgbImage& image, int x0, int y0, int x1, int y1, Color c) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    image.set(x0, y0, c.r, c.g, c.b);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void draw_glyph(core::RgbImage& image, char c, int left, int top, Color color) {
  const auto* rows = glyph(c);
  if (!rows) return;
  // A slight slant per character defeats naive template matching.
  int slant = random_below(3) - 1;
  for (int row = 0; row < kGlyphHeight; ++row) {
    // The shift falls from 2 × slant at the top row to 0 at the bottom: with slant 1, rows 0, 3
    // and 6 move by 2, 1 and 0 pixels.
    int shift = slant * (kGlyphHeight - 1 - row) / 3;
    for (int col = 0; col < kGlyphWidth; ++col) {
      if ((*rows)[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] != '#') continue;
      for (int dy = 0; dy < kScale; ++dy)
        for (int dx = 0; dx < kScale; ++dx)
          image.set(left + col * kScale + dx + shift, top + row * kScale + dy, color.r, color.g, color.b);
    }
  }
}

}  // namespace

std::string draw_captcha_png(const std::string& text) {
  core::RgbImage image(kWidth, kHeight, 243, 246, 250);
  for (int i = 0; i < 4; ++i)
    draw_line(image, random_below(kWidth), random_below(kHeight), random_below(kWidth), random_below(kHeight),
              {static_cast<std::uint8_t>(120 + random_below(100)),
               static_cast<std::uint8_t>(120 + random_below(100)),
               static_cast<std::uint8_t>(120 + random_below(100))});
  // Divides the width evenly among the characters; the max keeps empty text from dividing by zero.
  int cell = kWidth / static_cast<int>(std::max<std::size_t>(text.size(), 1));
  for (std::size_t i = 0; i < text.size(); ++i) {
    // With four characters each cell is 30 pixels wide, so a glyph starts (30 − 15) / 2 = 7 pixels
    // in, give or take 2.
    int left = static_cast<int>(i) * cell + (cell - kGlyphWidth * kScale) / 2 + random_below(5) - 2;
    // Centred vertically: (40 − 21) / 2 = 9, give or take 3.
    int top = (kHeight - kGlyphHeight * kScale) / 2 + random_below(7) - 3;
    draw_glyph(image, text[i], left, top, dark_color());
  }
  for (int i = 0; i < 2; ++i) {
    Color c = dark_color();
    draw_line(image, 0, random_below(kHeight), kWidth - 1, random_below(kHeight), c);
  }
  for (int i = 0; i < 220; ++i) {
    Color c = dark_color();
    image.set(random_below(kWidth), random_below(kHeight), c.r, c.g, c.b);
  }
  return core::encode_png(image);
}

}  // namespace tolvane::captcha
