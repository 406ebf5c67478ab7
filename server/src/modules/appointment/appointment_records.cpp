/*
 * Reads a store's appointments for the list and detail views and turns each row into page JSON on
 * the store's clock. list_appointments builds one WHERE clause and parameter list from the query
 * body and uses it for both the count and the page query, mapping rows through row_json.
 * appointment_detail reads one row with the same columns and adds the visit texts and a timeline.
 * Both show waiting or confirmed bookings whose visit time has passed as timed out, without
 * writing that state back.
 */
#include "modules/appointment/appointment_records.h"

#include <algorithm>

#include "db/substring_search.h"
#include "modules/appointment/display_texts.h"
#include "modules/common/store_clock_of.h"

namespace tolvane::appointment {

namespace {

constexpr const char* kColumns =
    "SELECT id, no, name, mobile, product_id, product_name, staff_id, staff_name, day, slot, visit_at, "
    "number, status, "
    "remark, created_at, confirmed_at, arrived_at, cancelled_at FROM appointments ";
constexpr std::int64_t kMaxPageSize = 1000;  // the day board reads up to 1000 at once

// Codes 1 to 4 each have their own label; any other value, 5 included, falls to the default.
const char* status_name(int status) {
  switch (status) {
    case 1: return "待确认";
    case 2: return "已确认";
    case 3: return "已到店";
    case 4: return "已超时";
    default: return "已取消";
  }
}

int shown_status(const db::Row& r, std::int64_t now_ms) {
  int status = static_cast<int>(r.integer("status"));
  // Example: a confirmed booking whose visit_at is one millisecond before now shows as kTimedOut,
  // while an arrived or cancelled one keeps its stored status.
  return (status == 1 || status == 2) && r.integer("visit_at") < now_ms ? kTimedOut : status;
}

nlohmann::json row_json(const db::Row& r, const core::StoreClock& clock, std::int64_t now_ms) {
  int status = shown_status(r, now_ms);
  // NULL product and staff ids are sent as 0, the same value the form reads as none chosen.
  return {{"id", r.integer("id")},
          {"no", r.text("no")},
          {"name", r.text("name")},
          {"mobile", r.text("mobile")},
          {"product_id", r.is_null("product_id") ? 0 : r.integer("product_id")},
          {"product_name", r.text("product_name")},
          {"staff_id", r.is_null("staff_id") ? 0 : r.integer("staff_id")},
          {"staff_name", r.text("staff_name")},
          {"date", r.text("day")},
          {"time", r.text("slot")},
          {"datetime", clock.format(r.integer("visit_at"))},
          {"status", status},
          {"status_name", status_name(status)},
          {"remark", r.text("remark")},
          {"number", r.integer("number")},
          {"created_at", clock.format(r.integer("created_at"))}};
}

nlohmann::json step(const char* key, const char* label, const db::Row& r, const char* column,
                    const core::StoreClock& clock) {
  // A step is done when its timestamp column is set, and its time keeps only the first 16
  // characters of the formatted value.
  bool done = !r.is_null(column);
  nlohmann::json s{{"key", key}, {"label", label}, {"done", done}};
  if (done) s["time"] = clock.format(r.integer(column)).substr(0, 16);
  return s;
}

// Submitted, then confirmed and arrived; a cancelled or timed-out booking
// ends with that step instead of the ones it never reached.
nlohmann::json timeline(const db::Row& r, int status, const core::StoreClock& clock) {
  nlohmann::json steps = nlohmann::json::array();
  steps.push_back(step("submit", "提交预约", r, "created_at", clock));
  // A cancelled booking shows the confirm step only if it was confirmed before it was cancelled.
  if (status == 5) {
    if (!r.is_null("confirmed_at")) steps.push_back(step("confirm", "门店确认", r, "confirmed_at", clock));
    steps.push_back(step("cancel", "已取消", r, "cancelled_at", clock));
    return steps;
  }
  steps.push_back(step("confirm", "门店确认", r, "confirmed_at", clock));
  // The timeout step uses the visit time as its time, since no column records the timeout.
  if (status == kTimedOut) {
    steps.push_back({{"key", "timeout"},
                     {"label", "已超时"},
                     {"done", true},
                     {"time", clock.format(r.integer("visit_at")).substr(0, 16)}});
    return steps;
  }
  steps.push_back(step("arrive", "到店", r, "arrived_at", clock));
  return steps;
}

}  // namespace

std::expected<nlohmann::json, http::ApiError> list_appointments(db::Database& db, std::int64_t store_id,
                                                                const nlohmann::json& body,
                                                                std::int64_t now_ms) {
  if (!body.is_object()) return http::bad_request("查询条件格式错误");
  auto clock = common::store_clock_of(db, store_id);
  if (!clock) return http::internal_error(clock.error());
  std::string where = "WHERE store_id = ? AND deleted_at IS NULL";
  db::Params params{store_id};
  // A non-string `words` is ignored. The pattern from like_contains is bound twice, once for name
  // and once for mobile.
  std::string words = body.value("words", nlohmann::json("")).is_string() ? body.value("words", "") : "";
  if (!words.empty()) {
    // The limit of 50 counts bytes of the string, not characters.
    if (words.size() > 50) return http::bad_request("搜索内容过长");
    where += " AND (name LIKE ? ESCAPE '\\' OR mobile LIKE ? ESCAPE '\\')";
    params.emplace_back(db::like_contains(words));
    params.emplace_back(db::like_contains(words));
  }
  // The member profile's list: that member's appointments.
  if (auto member = body.find("member_id"); member != body.end() && member->is_number_integer()) {
    where += " AND member_id = ?";
    params.emplace_back(member->get<std::int64_t>());
  }
  std::int64_t status =
      body.value("status", nlohmann::json(0)).is_number_integer() ? body.value("status", 0) : 0;
  // The filters mirror shown_status. Timed out means waiting or confirmed with a past visit, and
  // filtering on 1 or 2 drops those past rows, so each row falls under one status. Any other
  // value, 0 included, adds no status filter.
  if (status == kTimedOut) {
    where += " AND status IN (1, 2) AND visit_at < ?";
    params.emplace_back(now_ms);
  } else if (status == 1 || status == 2) {
    where += " AND status = ? AND visit_at >= ?";
    params.emplace_back(status);
    params.emplace_back(now_ms);
  } else if (status == 3 || status == 5) {
    where += " AND status = ?";
    params.emplace_back(status);
  }
  const nlohmann::json date = body.value("date", nlohmann::json::array());
  // Each date is cut to its first 10 characters. The range runs from the start of the first day to
  // the start of the day after the last, so the last day is included in full; the same day twice
  // selects that one store day.
  if (date.is_array() && date.size() == 2 && date[0].is_string() && date[1].is_string()) {
    auto from = core::StoreClock::parse_day(date[0].get<std::string>().substr(0, 10));
    auto to = core::StoreClock::parse_day(date[1].get<std::string>().substr(0, 10));
    if (!from || !to) return http::bad_request("日期格式错误");
    where += " AND visit_at >= ? AND visit_at < ?";
    params.emplace_back(clock->day_start_ms(*from));
    params.emplace_back(clock->day_start_ms(*to + 1));
  }
  std::int64_t page = std::max<std::int64_t>(
      1, body.value("page", nlohmann::json(1)).is_number_integer() ? body.value("page", 1) : 1);
  std::int64_t size =
      body.value("pageSize", nlohmann::json(10)).is_number_integer() ? body.value("pageSize", 10) : 10;
  // Size is clamped to 1..1000 and page to 1..1000000, keeping the offset at most 999999 * 1000.
  // Example: page 3 with size 10 gives OFFSET 20.
  size = std::clamp<std::int64_t>(size, 1, kMaxPageSize);
  page = std::min<std::int64_t>(page, 1'000'000);
  auto total = db.query_one("SELECT COUNT(*) AS n FROM appointments " + where, params);
  if (!total) return http::internal_error(total.error());
  // `id` only reorders the page: the matching row sorts first, then the rest by newest id. It is
  // not a filter, so the count does not depend on it.
  std::int64_t single = body.value("id", nlohmann::json(0)).is_number_integer() ? body.value("id", 0) : 0;
  db::Params page_params = params;
  page_params.emplace_back(single);
  page_params.emplace_back(size);
  page_params.emplace_back((page - 1) * size);
  // The appointment a notification points at comes first.
  auto rows = db.query(std::string(kColumns) + where +
                           " ORDER BY CASE WHEN id = ? THEN 0 ELSE 1 END, id DESC LIMIT ? OFFSET ?",
                       page_params);
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& r : *rows) list.push_back(row_json(r, *clock, now_ms));
  // total counts every row matching the filters, not just this page.
  return nlohmann::json{{"list", std::move(list)}, {"total", (*total)->integer("n")}};
}

std::expected<std::optional<nlohmann::json>, std::string> appointment_detail(db::Database& db,
                                                                             std::int64_t store_id,
                                                                             std::int64_t id,
                                                                             std::int64_t now_ms) {
  auto clock = common::store_clock_of(db, store_id);
  if (!clock) return std::unexpected(clock.error());
  auto row = db.query_one(std::string(kColumns) + "WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                          {id, store_id});
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::nullopt;
  const db::Row& r = **row;
  nlohmann::json record = row_json(r, *clock, now_ms);
  VisitTexts texts = visit_texts(*clock, r.integer("visit_at"), now_ms);
  record["datetime_text"] = texts.datetime_text;
  record["datetime_week"] = texts.datetime_week;
  record["datetime_relative"] = texts.datetime_relative;
  // The timeline gets the shown status, so a timed-out booking ends with the timeout step.
  record["timeline"] = timeline(r, record["status"].get<int>(), *clock);
  return record;
}

}  // namespace tolvane::appointment
