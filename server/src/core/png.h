#pragma once
// A minimal PNG writer (8-bit RGB, no interlace) for the pictures the service
// draws itself: captchas and QR codes.
#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::core {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3

  RgbImage(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b);
};

std::string encode_png(const RgbImage& image);
std::string base64(const std::string& bytes);

}  // namespace tolvane::core
