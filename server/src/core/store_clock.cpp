/*
 * Does a store's calendar arithmetic from a fixed UTC offset alone. An instant plus the offset,
 * floored by whole days, gives a day number counted from 1970-01-01, and civil_from_days and
 * days_from_civil map that number to and from year, month and day. day_start_ms undoes the shift,
 * and parse builds an instant from a day's start plus the seconds read from its clock part.
 */
#include "core/store_clock.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/clock.h"

namespace tolvane::core {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  // This rounds toward negative infinity instead of zero, so instants before 1970 still fall in
  // the right day: floor_div(-1, 86,400,000) is -1, not 0.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Howard Hinnant's days_from_civil / civil_from_days.
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  // Years are counted from March so that February 29 is the last day of a year, and 400-year eras
  // of 146,097 days keep the arithmetic on non-negative numbers.
  y -= m <= 2;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

int two_digits(std::string_view text, std::size_t at) {
  char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

}  // namespace

CivilTime StoreClock::civil(std::int64_t unix_ms) const {
  std::int64_t local = unix_ms + offset_ms_;
  std::int64_t days = floor_div(local, kDayMs);
  // in_day lies in [0, 86,399] because days was floored.
  std::int64_t in_day = (local - days * kDayMs) / 1000;
  CivilTime t;
  civil_from_days(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(in_day / 3600);
  t.minute = static_cast<int>(in_day / 60 % 60);
  t.second = static_cast<int>(in_day % 60);
  // Day 0 was a Thursday, hence the +4; the second modulo keeps negative days in range, so day -5
  // gives 6, Saturday.
  t.weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);
  return t;
}

std::int64_t StoreClock::day_number(std::int64_t unix_ms) const {
  return floor_div(unix_ms + offset_ms_, kDayMs);
}

std::int64_t StoreClock::day_start_ms(std::int64_t day_number) const {
  // With the default 480-minute offset, day 0 begins at -28,800,000 ms, which is 16:00 UTC the day
  // before.
  return day_number * kDayMs - offset_ms_;
}

std::string StoreClock::date_text(std::int64_t day_number) {
  int y = 0, m = 0, d = 0;
  civil_from_days(day_number, y, m, d);
  return fmt::format("{:04d}-{:02d}-{:02d}", y, m, d);
}

std::optional<std::int64_t> StoreClock::parse_day(std::string_view text) {
  if (text.size() != 10 || !is_date(text)) return std::nullopt;
  int year = std::stoi(std::string(text.substr(0, 4)));
  // is_date has already checked every digit, so two_digits cannot return -1 here.
  return days_from_civil(year, two_digits(text, 5), two_digits(text, 8));
}

std::string StoreClock::format(std::int64_t unix_ms) const {
  CivilTime t = civil(unix_ms);
  return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", t.year, t.month, t.day, t.hour, t.minute,
                     t.second);
}

std::optional<std::int64_t> StoreClock::parse(std::string_view text) const {
  auto day = parse_day(text.substr(0, std::min<std::size_t>(text.size(), 10)));
  if (!day) return std::nullopt;
  std::int64_t seconds = 0;
  // Only lengths 10, 16 and 19 are accepted; "2024-03-05 08:30" adds 510 minutes, or 30,600 s, to
  // that day's start.
  if (text.size() == 16 || text.size() == 19) {
    if (text[10] != ' ') return std::nullopt;
    auto minutes = parse_clock_time(text.substr(11, 5));
    if (!minutes) return std::nullopt;
    seconds = std::int64_t{*minutes} * 60;
    if (text.size() == 19) {
      int s = text[16] == ':' ? two_digits(text, 17) : -1;
      if (s < 0 || s > 59) return std::nullopt;
      seconds += s;
    }
  } else if (text.size() != 10) {
    return std::nullopt;
  }
  return day_start_ms(*day) + seconds * 1000;
}

std::optional<int> parse_clock_time(std::string_view text) {
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  int h = two_digits(text, 0), m = two_digits(text, 3);
  if (h < 0 || h > 23 || m < 0 || m > 59) return std::nullopt;
  return h * 60 + m;
}

}  // namespace tolvane::core
