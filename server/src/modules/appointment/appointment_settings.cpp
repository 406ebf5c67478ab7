/*
 * Validates, stores and loads a store's appointment settings. read_settings_form turns a request
 * body into AppointmentSettings and rewrites every time as "HH:mm" on a five-minute grid.
 * save_settings upserts one row per store, with the slots serialised through to_json.
 * load_settings reads that row back, or builds the defaults when the store has none. bookable then
 * answers whether a given time may be booked, and slot_times builds evenly spaced times between
 * two bounds.
 */
#include "modules/appointment/appointment_settings.h"

#include <fmt/format.h>

#include "core/store_clock.h"

namespace tolvane::appointment {

namespace {

// One slot per five-minute step of a day (24 × 60 / 5 = 288), which caps the slots a form may
// send.
constexpr std::size_t kMaxSlots = 288;  // every 5 minutes of a day

// Turns minutes since midnight into zero-padded text: 545 gives "09:05".
std::string clock_text(int minutes) {
  return fmt::format("{:02d}:{:02d}", minutes / 60, minutes % 60);
}

// Accepts only a string that parse_clock_time reads as minutes and that falls on the five-minute
// grid; "09:07" (547 minutes) is refused.
std::optional<int> five_minute_time(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  auto minutes = core::parse_clock_time(value.get<std::string>());
  if (!minutes || *minutes % 5 != 0) return std::nullopt;
  return minutes;
}

// Reads a field given as a JSON integer, or as a string of 1 to 9 digits so that stoll cannot
// overflow; a sign, a blank or any other type reads as absent.
std::optional<std::int64_t> whole_number(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_string()) {
    const std::string& text = it->get_ref<const std::string&>();
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    return std::stoll(text);
  }
  return std::nullopt;
}

}  // namespace

// The first slot with this value decides: when it is not allowed the answer is nullptr, and a
// later slot with the same value is never looked at.
const Slot* AppointmentSettings::bookable(const std::string& value) const {
  for (const Slot& slot : slots)
    if (slot.value == value) return slot.allow ? &slot : nullptr;
  return nullptr;
}

// Uses the field names that read_settings_form takes, and its slots array is what save_settings
// stores and load_settings parses back.
nlohmann::json AppointmentSettings::to_json() const {
  nlohmann::json list = nlohmann::json::array();
  for (const Slot& slot : slots) list.push_back({{"value", slot.value}, {"allow", slot.allow}});
  return {{"status", status}, {"earliest", earliest},     {"latest", latest},          {"interval", interval},
          {"slots", list},    {"max_number", max_number}, {"before_time", before_time}};
}

// Example: 540, 600, 45 gives "09:00" and "09:45", since 10:30 passes the end; 540, 1080, 60 gives
// ten times, with 18:00 included.
std::vector<std::string> slot_times(int earliest_minutes, int latest_minutes, std::int64_t interval) {
  std::vector<std::string> times;
  if (interval <= 0 || latest_minutes <= earliest_minutes || interval > latest_minutes - earliest_minutes)
    return times;
  for (std::int64_t t = earliest_minutes; t <= latest_minutes; t += interval)
    times.push_back(clock_text(int(t)));
  return times;
}

std::expected<AppointmentSettings, std::string> load_settings(db::Database& db, std::int64_t store_id) {
  auto row = db.query_one(
      "SELECT status, earliest, latest, interval_minutes, slots, max_number, before_time FROM "
      "appointment_settings "
      "WHERE store_id = ?",
      {store_id});
  // A failed query is passed on; only a missing row means defaults.
  if (!row) return std::unexpected(row.error());
  AppointmentSettings s;
  if (!*row) {
    // Ten hourly slots, all allowed, matching the struct's default bounds and interval.
    for (const std::string& t : slot_times(9 * 60, 18 * 60, 60)) s.slots.push_back({t, true});
    return s;
  }
  const db::Row& r = **row;
  s.status = static_cast<int>(r.integer("status"));
  s.earliest = r.text("earliest");
  s.latest = r.text("latest");
  s.interval = r.integer("interval_minutes");
  s.max_number = r.integer("max_number");
  s.before_time = r.integer("before_time");
  // Parsed without throwing: text that is not JSON, or not an array, leaves the store with no
  // slots. A slot missing its fields gets an empty value and allow false.
  nlohmann::json slots = nlohmann::json::parse(r.text("slots"), nullptr, false);
  if (slots.is_array())
    for (const auto& slot : slots) s.slots.push_back({slot.value("value", ""), slot.value("allow", false)});
  return s;
}

// Checks run in field order, and the first failure is the answer; nothing partial is returned.
std::expected<AppointmentSettings, http::ApiError> read_settings_form(const nlohmann::json& body) {
  if (!body.is_object()) return http::bad_request("预约设置格式错误");
  AppointmentSettings s;
  auto status = whole_number(body, "status");
  if (!status || (*status != 1 && *status != 2)) return http::bad_request("预约开关只能是开启或关闭");
  s.status = static_cast<int>(*status);
  auto earliest = five_minute_time(body.value("earliest", nlohmann::json()));
  if (!earliest) return http::bad_request("请输入最早预约时间");
  auto latest = five_minute_time(body.value("latest", nlohmann::json()));
  if (!latest) return http::bad_request("请输入最晚预约时间");
  if (*latest <= *earliest) return http::bad_request("最晚预约时间必须晚于最早预约时间");
  s.earliest = clock_text(*earliest);
  s.latest = clock_text(*latest);
  auto interval = whole_number(body, "interval");
  if (!interval || *interval < 1) return http::bad_request("请输入预约间隔时间");
  // The interval must fit inside the span: 09:00 to 10:00 takes an interval of 1 to 60.
  if (*interval > *latest - *earliest) return http::bad_request("最早时间与最晚区间间隔不够预约时间");
  s.interval = *interval;
  auto max_number = whole_number(body, "max_number");
  if (!max_number || *max_number < 1 || *max_number > 999)
    return http::bad_request("最多预约人数须在 1 到 999 之间");
  s.max_number = *max_number;
  // A missing or malformed before_time reads as 0 rather than being refused.
  s.before_time = whole_number(body, "before_time").value_or(0);
  const nlohmann::json slots = body.value("slots", nlohmann::json::array());
  if (!slots.is_array() || slots.size() > kMaxSlots) return http::bad_request("可预约时间段格式错误");
  for (const auto& slot : slots) {
    if (!slot.is_object()) return http::bad_request("可预约时间段格式错误");
    auto value = five_minute_time(slot.value("value", nlohmann::json()));
    if (!value) return http::bad_request("可预约时间段格式错误");
    const nlohmann::json allow = slot.value("allow", nlohmann::json(false));
    // allow is either a boolean, or counts as true only when it equals the number 1; any other
    // value is false.
    s.slots.push_back({clock_text(*value), allow.is_boolean() ? allow.get<bool>() : allow == 1});
  }
  bool any = false;
  for (const Slot& slot : s.slots) any = any || slot.allow;
  // Only an enabled setting needs an allowed slot; a disabled one may be saved with none.
  if (s.enabled() && !any) return http::bad_request("请选择可预约的时间段");
  return s;
}

std::expected<void, std::string> save_settings(db::Database& db, std::int64_t store_id,
                                               const AppointmentSettings& s) {
  // The slots go to storage in to_json's shape, the one load_settings parses.
  nlohmann::json slots = s.to_json()["slots"];
  // Upserts on store_id: each store has one settings row, and a second save replaces every column.
  auto done = db.query(
      "INSERT INTO appointment_settings (store_id, status, earliest, latest, interval_minutes, slots, "
      "max_number, "
      "before_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (store_id) DO UPDATE SET status = "
      "excluded.status, "
      "earliest = excluded.earliest, latest = excluded.latest, interval_minutes = excluded.interval_minutes, "
      "slots = excluded.slots, max_number = excluded.max_number, before_time = excluded.before_time",
      {store_id, std::int64_t{s.status}, s.earliest, s.latest, s.interval, slots.dump(), s.max_number,
       s.before_time});
  if (!done) return std::unexpected(done.error());
  return {};
}

}  // namespace tolvane::appointment
