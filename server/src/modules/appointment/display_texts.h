#pragma once
// How a visit's time reads to the store: the date and time, the weekday and
// how far it is from today, all on the store's own clock.
#include <cstdint>
#include <string>

#include "core/store_clock.h"

namespace tolvane::appointment {

struct VisitTexts {
  std::string datetime_text;      // "12月18日 14:00"; the year leads when it is not this year's
  std::string datetime_week;      // "周四"
  std::string datetime_relative;  // "今天", "明天", "后天", "3天后", "昨天", "前天", "5天前"
};

VisitTexts visit_texts(const core::StoreClock& clock, std::int64_t visit_ms, std::int64_t now_ms);

}  // namespace tolvane::appointment
