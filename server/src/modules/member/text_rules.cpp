/*
 * Counts UTF-8 characters by skipping continuation bytes, so a six-byte, two-character string
 * counts as 2, and checks that text is a real calendar day written YYYY-MM-DD from 1900 on.
 */
#include "modules/member/text_rules.h"

#include <algorithm>

namespace tolvane::member {

std::size_t char_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool is_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  auto number = [&](std::size_t from, std::size_t len) {
    int value = 0;
    for (std::size_t i = from; i < from + len; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (year < 1900 || month < 1 || month > 12 || day < 1) return false;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // February gains a day in leap years: 2024-02-29 passes, but 1900-02-29 fails because 1900 is
  // divisible by 100 and not by 400.
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace tolvane::member
