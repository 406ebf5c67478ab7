/*
 * Walks UTF-8 text one code point at a time with strict decoding. is_valid_utf8 checks the
 * encoding only, while is_clean_text also refuses control and bidirectional formatting characters;
 * an empty text passes both.
 */
#include "core/text_check.h"

#include <cstdint>
#include <optional>

namespace tolvane::core {

namespace {

// Decodes the code point at `i` and moves past it; nullopt for a malformed,
// overlong or surrogate sequence.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  // A continuation byte (0x80–0xBF) in the lead position gives length 0 and fails, as do leads
  // above 0xF4 and sequences cut off by the end of the text.
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || i + length > text.size()) return std::nullopt;
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // This rejects overlong forms and surrogate halves; C0 80 decodes to 0, which is below the
  // two-byte minimum of 0x80.
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += length;
  return cp;
}

bool is_unsafe(char32_t cp) {
  // Tab, newline and carriage return are allowed; other C0 and C1 controls, DEL, and the bidi
  // embedding, override and isolate controls are not.
  if (cp == '\t' || cp == '\n' || cp == '\r') return false;
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (!next_code_point(text, i)) return false;
  return true;
}

bool is_clean_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto cp = next_code_point(text, i);
    if (!cp || is_unsafe(*cp)) return false;
  }
  return true;
}

}  // namespace tolvane::core
