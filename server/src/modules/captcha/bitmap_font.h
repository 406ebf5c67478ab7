#pragma once
// A 5x7 bitmap font for the captcha alphabet. Letters and digits that read
// alike (0/O, 1/I/L) are left out so a user is never asked to guess.
#include <array>
#include <string_view>

namespace tolvane::captcha {

inline constexpr std::string_view kAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// Rows of the glyph, '#' for ink; nullptr for a character outside kAlphabet.
const std::array<std::string_view, kGlyphHeight>* glyph(char c);

}  // namespace tolvane::captcha
