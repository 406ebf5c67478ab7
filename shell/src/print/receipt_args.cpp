#include "print/receipt_args.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/command_registry.h"

namespace tolvane {

namespace {

constexpr std::string_view kCommand = "print_receipt_silent";

bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The digit's value, or above 9 for any other character.
unsigned digit(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  void skip_space() {
    while (p_ != end_ && is_space(*p_)) ++p_;
  }
  bool at_end() const { return p_ == end_; }
  bool consume(char c) {
    skip_space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  char peek() {
    skip_space();
    return p_ == end_ ? '\0' : *p_;
  }

  // The text of one JSON value (of any kind), without checking its grammar:
  // the caller hands it to the full parser.
  std::optional<std::string_view> value_text() {
    skip_space();
    const char* start = p_;
    int depth = 0;
    while (p_ != end_) {
      const char c = *p_;
      if (c == '"') {
        if (!skip_string()) return std::nullopt;
        if (depth == 0) break;
        continue;
      }
      // The full parser takes a NUL for the end of its input and would
      // accept whatever follows it unread.
      if (c == '\0') return std::nullopt;
      if (depth == 0 && (c == ',' || c == '}' || c == ']')) break;
      if (c == '[' || c == '{') ++depth;
      if (c == ']' || c == '}') {
        if (--depth == 0) {
          ++p_;
          break;
        }
      }
      ++p_;
    }
    if (depth != 0 || p_ == start) return std::nullopt;
    return std::string_view(start, static_cast<std::size_t>(p_ - start));
  }

  // A string token including its quotes.
  std::optional<std::string_view> string_text() {
    skip_space();
    const char* start = p_;
    if (p_ == end_ || *p_ != '"' || !skip_string()) return std::nullopt;
    return std::string_view(start, static_cast<std::size_t>(p_ - start));
  }

  enum class Bytes { Ok, NotBytes, Malformed };

  // The rest of an array of integers 0..255, after its '['. The array's
  // closing bracket is found first: it is no digit, comma or space, so it
  // stops every step of the scan and the hot loop needs no end checks.
  Bytes byte_array(std::vector<std::uint8_t>& out) {
    const auto* close = static_cast<const char*>(std::memchr(p_, ']', static_cast<std::size_t>(end_ - p_)));
    if (!close) return Bytes::Malformed;
    // Elements are separated by commas, so this bounds the output exactly
    // for a well-formed array without writing memory that stays unused.
    out.resize(static_cast<std::size_t>(std::count(p_, close, ',')) + 1);
    std::uint8_t* dst = out.data();
    const char* p = p_;
    while (p < close && is_space(*p)) ++p;
    while (p < close) {
      const unsigned d0 = digit(p[0]);
      if (d0 > 9) return Bytes::NotBytes;  // a sign, null, text, a trailing comma...
      unsigned value = d0;
      if (const unsigned d1 = digit(p[1]); d1 > 9) {
        p += 1;
      } else if (d0 == 0) {
        return Bytes::NotBytes;  // leading zero
      } else if (const unsigned d2 = digit(p[2]); d2 > 9) {
        value = d0 * 10 + d1;
        p += 2;
      } else {
        value = d0 * 100 + d1 * 10 + d2;
        p += 3;
        if (value > 255 || digit(*p) <= 9) return Bytes::NotBytes;
      }
      *dst++ = static_cast<std::uint8_t>(value);
      if (*p == ',') {
        ++p;
      } else if (p == close) {
        break;
      } else if (*p == '.' || *p == 'e' || *p == 'E') {
        return Bytes::NotBytes;  // a fraction or an exponent
      } else {
        while (p < close && is_space(*p)) ++p;
        if (p == close) break;
        if (*p != ',') return Bytes::Malformed;
        ++p;
      }
      while (p < close && is_space(*p)) ++p;
      if (p == close) return Bytes::NotBytes;  // a comma before the bracket
    }
    p_ = close + 1;
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return Bytes::Ok;
  }

 private:
  bool skip_string() {
    ++p_;  // opening quote
    while (p_ != end_) {
      const char c = *p_++;
      if (c == '\\') {
        if (p_ == end_) return false;
        ++p_;
      } else if (c == '"') {
        return true;
      }
    }
    return false;
  }

  const char* p_;
  const char* end_;
};

std::string invalid_object() {
  return fmt::format("命令 {} 的参数无效：需要一个 JSON 对象", kCommand);
}

std::string wrong_pixels() {
  return fmt::format("命令 {} 的参数 pixels 类型错误：需要 0–255 的字节数组", kCommand);
}

}  // namespace

std::expected<ReceiptArgs, std::string> decode_receipt_args(std::string_view json) {
  Scanner in(json);
  ReceiptArgs args;
  bool have_pixels = false;
  Json others = Json::object();

  if (!in.consume('{')) return std::unexpected(invalid_object());
  if (!in.consume('}')) {
    do {
      const auto key_text = in.string_text();
      if (!key_text || !in.consume(':')) return std::unexpected(invalid_object());
      const Json key = Json::parse(*key_text, nullptr, false);
      if (key.is_discarded()) return std::unexpected(invalid_object());
      const auto& name = key.get_ref<const std::string&>();
      if (name == "pixels") {
        if (in.peek() != '[') {
          if (!in.value_text()) return std::unexpected(invalid_object());
          return std::unexpected(wrong_pixels());
        }
        in.consume('[');
        switch (in.byte_array(args.pixels)) {
          case Scanner::Bytes::Ok: break;
          case Scanner::Bytes::NotBytes: return std::unexpected(wrong_pixels());
          case Scanner::Bytes::Malformed: return std::unexpected(invalid_object());
        }
        have_pixels = true;
        continue;
      }
      const auto value_text = in.value_text();
      if (!value_text) return std::unexpected(invalid_object());
      Json value = Json::parse(*value_text, nullptr, false);
      if (value.is_discarded()) return std::unexpected(invalid_object());
      others[name] = std::move(value);
    } while (in.consume(','));
    if (!in.consume('}')) return std::unexpected(invalid_object());
  }
  in.skip_space();
  if (!in.at_end()) return std::unexpected(invalid_object());
  if (!have_pixels) return std::unexpected(fmt::format("命令 {} 缺少参数 pixels", kCommand));

  static constexpr std::array<ArgRule, 4> rules{{
      {"width", ArgType::U32},
      {"height", ArgType::U32},
      {"heightMm", ArgType::U32},
      {"printerName", ArgType::OptionalText},
  }};
  auto checked = read_args(kCommand, others.dump(), rules);
  if (!checked) return std::unexpected(checked.error());
  args.width = (*checked)["width"].get<std::uint32_t>();
  args.height = (*checked)["height"].get<std::uint32_t>();
  args.height_mm = (*checked)["heightMm"].get<std::uint32_t>();
  if (const auto it = checked->find("printerName"); it != checked->end() && it->is_string()) {
    args.printer_name = it->get<std::string>();
  }
  return args;
}

}  // namespace tolvane
