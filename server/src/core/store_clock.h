#pragma once
// A store's days and wall-clock times. Each store keeps its offset from UTC,
// so "today", a weekday or "明天" never depend on where the service runs.
// Pure arithmetic on the proleptic Gregorian calendar, no process time zone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::core {

struct CivilTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int weekday = 4;  // 0 Sunday .. 6 Saturday
};

class StoreClock {
 public:
  explicit StoreClock(int utc_offset_minutes = 480) : offset_ms_(std::int64_t{utc_offset_minutes} * 60'000) {}

  CivilTime civil(std::int64_t unix_ms) const;
  // Days since 1970-01-01 of the store's day that holds `unix_ms`.
  std::int64_t day_number(std::int64_t unix_ms) const;
  // The instant the store's day `day_number` begins.
  std::int64_t day_start_ms(std::int64_t day_number) const;
  // "YYYY-MM-DD" of a day number, and the day number of such a text.
  static std::string date_text(std::int64_t day_number);
  static std::optional<std::int64_t> parse_day(std::string_view text);
  // "YYYY-MM-DD HH:mm:ss" of an instant in the store's time.
  std::string format(std::int64_t unix_ms) const;
  // "YYYY-MM-DD", "YYYY-MM-DD HH:mm" or "YYYY-MM-DD HH:mm:ss" read in the
  // store's time; nullopt for anything else.
  std::optional<std::int64_t> parse(std::string_view text) const;

 private:
  std::int64_t offset_ms_;
};

// "HH:mm" with hours 00–23 and minutes 00–59, as minutes after midnight.
std::optional<int> parse_clock_time(std::string_view text);

}  // namespace tolvane::core
