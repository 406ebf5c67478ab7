// Display texts of a visit and bookable times, on a store's own clock.
#include <gtest/gtest.h>

#include "core/store_clock.h"
#include "modules/appointment/appointment_settings.h"
#include "modules/appointment/display_texts.h"

namespace tolvane::testing {
namespace {

// 2026-12-31 10:00 in UTC+8 (a Thursday).
constexpr std::int64_t kNow = 1798682400000;
// One hour in milliseconds; the cases below shift kNow by whole hours and days in this unit.
constexpr std::int64_t kHour = 3'600'000;

// Each case pairs a visit instant and a store offset in minutes east of UTC with the expected date
// text, weekday and relative label. The relative label is counted in the store's calendar days,
// not in elapsed hours.
TEST(VisitTexts, ReadOnTheStoresClock) {
  struct Case {
    std::int64_t visit;
    int offset_minutes;
    const char* text;
    const char* week;
    const char* relative;
  };
  // With offset 480, kNow is 10:00, so kNow + 14 h is exactly midnight: one minute earlier still
  // reads as today. The expected texts add the year only for dates in the following year.
  const Case cases[] = {
      {kNow + 4 * kHour, 480, "12月31日 14:00", "周四", "今天"},
      {kNow + 23 * kHour, 480, "2027年01月01日 09:00", "周五", "明天"},  // across the year end
      {kNow + 14 * kHour, 480, "2027年01月01日 00:00", "周五", "明天"},  // the first minute of the next day
      {kNow + 14 * kHour - 60'000, 480, "12月31日 23:59", "周四", "今天"},  // the last one of today
      {kNow + 48 * kHour, 480, "2027年01月02日 10:00", "周六", "后天"},
      {kNow + 7 * 24 * kHour, 480, "2027年01月07日 10:00", "周四", "7天后"},  // next week
      {kNow - 24 * kHour, 480, "12月30日 10:00", "周三", "昨天"},
      {kNow - 8 * 24 * kHour, 480, "12月23日 10:00", "周三", "8天前"},
      // The same instants in a store five hours behind UTC: still the 30th.
      {kNow + 4 * kHour, -300, "12月31日 01:00", "周四", "明天"},
      {kNow, -300, "12月30日 21:00", "周三", "今天"},
  };
  for (const Case& c : cases) {
    core::StoreClock clock(c.offset_minutes);
    appointment::VisitTexts texts = appointment::visit_texts(clock, c.visit, kNow);
    EXPECT_EQ(texts.datetime_text, c.text) << c.visit;
    EXPECT_EQ(texts.datetime_week, c.week) << c.visit;
    // The offset is logged too, since the same visit instant yields different labels under 480 and
    // -300.
    EXPECT_EQ(texts.datetime_relative, c.relative) << c.visit << " " << c.offset_minutes;
  }
}

// At offset 480 the day of kNow starts 10 hours before it. parse accepts minutes with or without
// seconds. It rejects an impossible date, hour 24, minute 60, the T separator and other date
// orders.
TEST(StoreClock, ReadsAndWritesTheStoresDays) {
  core::StoreClock shanghai(480);
  EXPECT_EQ(shanghai.format(kNow), "2026-12-31 10:00:00");
  EXPECT_EQ(shanghai.parse("2026-12-31 10:00"), kNow);
  EXPECT_EQ(shanghai.parse("2026-12-31 10:00:00"), kNow);
  EXPECT_EQ(core::StoreClock::date_text(shanghai.day_number(kNow + 14 * kHour)), "2027-01-01");
  EXPECT_EQ(shanghai.day_start_ms(shanghai.day_number(kNow)), kNow - 10 * kHour);
  for (const char* bad :
       {"2026-02-29", "2026-12-31 24:00", "2026-12-31 10:60", "2026-12-31T10:00", "31.12.2026"})
    EXPECT_FALSE(shanghai.parse(bad).has_value()) << bad;
}

// Times are minutes from midnight: 540 is 09:00 and 1080 is 18:00. A step that lands on the latest
// time keeps it, so 60-minute steps give 10 times. From 545 in 50-minute steps the last is 545 +
// 10 × 50 = 1045, which is 17:25. A window narrower than one interval, or an inverted one, yields
// no times.
TEST(SlotTimes, StepFromEarliestToLatest) {
  struct Case {
    int earliest, latest;
    std::int64_t interval;
    std::size_t count;
    const char* first;
    const char* last;
  };
  const Case cases[] = {{540, 1080, 60, 10, "09:00", "18:00"},
                        {540, 1080, 45, 13, "09:00", "18:00"},
                        {545, 1080, 50, 11, "09:05", "17:25"},
                        {540, 570, 60, 0, "", ""},
                        {600, 540, 30, 0, "", ""}};
  for (const Case& c : cases) {
    auto times = appointment::slot_times(c.earliest, c.latest, c.interval);
    // ASSERT ends the test on a wrong size, before front() and back() are read.
    ASSERT_EQ(times.size(), c.count) << c.interval;
    if (c.count > 0) {
      EXPECT_EQ(times.front(), c.first);
      EXPECT_EQ(times.back(), c.last);
    }
  }
}

}  // namespace
}  // namespace tolvane::testing
