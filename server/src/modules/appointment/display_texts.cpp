/*
 * Formats a visit's time for display, reading both the visit and now on the store's civil clock.
 */
#include "modules/appointment/display_texts.h"

#include <fmt/format.h>

namespace tolvane::appointment {

namespace {

constexpr const char* kWeekdays[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};

std::string relative_day(std::int64_t days) {
  switch (days) {
    case 0: return "今天";
    case 1: return "明天";
    case 2: return "后天";
    case -1: return "昨天";
    case -2: return "前天";
    default: return days > 0 ? fmt::format("{}天后", days) : fmt::format("{}天前", -days);
  }
}

}  // namespace

VisitTexts visit_texts(const core::StoreClock& clock, std::int64_t visit_ms, std::int64_t now_ms) {
  core::CivilTime visit = clock.civil(visit_ms);
  core::CivilTime now = clock.civil(now_ms);
  std::string day =
      fmt::format("{:02d}月{:02d}日 {:02d}:{:02d}", visit.month, visit.day, visit.hour, visit.minute);
  VisitTexts texts;
  texts.datetime_text = visit.year == now.year ? day : fmt::format("{}年{}", visit.year, day);
  // Indexed by CivilTime::weekday, with index 0 holding Sunday.
  texts.datetime_week = kWeekdays[visit.weekday];
  // Counts calendar days, not elapsed hours: a visit at 00:30, seen at 23:50 the day before, reads
  // as tomorrow.
  texts.datetime_relative = relative_day(clock.day_number(visit_ms) - clock.day_number(now_ms));
  return texts;
}

}  // namespace tolvane::appointment
