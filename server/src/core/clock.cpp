/*
 * Converts between Unix milliseconds and the process's local time zone through localtime_r and
 * mktime, and checks and reads "YYYY-MM-DD" texts. is_date does the strict calendar check that
 * local_time_ms relies on before it parses numbers with std::stoi.
 */
#include "core/clock.h"

#include <chrono>
#include <ctime>

#include <fmt/format.h>

namespace tolvane::core {

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string format_time(std::int64_t unix_ms) {
  std::time_t seconds = static_cast<std::time_t>(unix_ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

std::int64_t start_of_day_ms(std::int64_t unix_ms) {
  std::time_t seconds = static_cast<std::time_t>(unix_ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  // mktime reads the zeroed fields back as local time, so the result follows the process time
  // zone.
  return static_cast<std::int64_t>(std::mktime(&local)) * 1000;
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
  // Years before 1900 are refused, and the day is then checked against the month's length.
  if (year < 1900 || month < 1 || month > 12 || day < 1) return false;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // "2024-02-29" passes because 2024 is a leap year; "2023-02-29" fails at 29 > 28, and
  // "1900-02-29" fails because 1900 is a century not divisible by 400.
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<std::int64_t> local_time_ms(std::string_view text, int days_after) {
  if (text.size() < 10 || !is_date(text.substr(0, 10))) return std::nullopt;
  bool with_time = text.size() == 19 && text[10] == ' ' && text[13] == ':' && text[16] == ':';
  if (text.size() != 10 && !with_time) return std::nullopt;
  auto number = [&](std::size_t from) { return std::stoi(std::string(text.substr(from, 2))); };
  std::tm tm{};
  tm.tm_year = std::stoi(std::string(text.substr(0, 4))) - 1900;
  tm.tm_mon = number(5) - 1;
  // mktime normalises a day past the month's end, so "2024-01-31" with days_after 1 becomes
  // February 1. tm_isdst -1 lets mktime decide daylight saving itself.
  tm.tm_mday = number(8) + days_after;
  tm.tm_isdst = -1;
  if (with_time) {
    tm.tm_hour = number(11);
    tm.tm_min = number(14);
    tm.tm_sec = number(17);
  }
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

}  // namespace tolvane::core
