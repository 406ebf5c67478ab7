/*
 * Creates, edits, re-times, changes the status of and soft-deletes a store's appointments. Each
 * public call validates its input first, then does all reads and writes in one transaction through
 * in_transaction. Inside it, a helper either fails with a storage error or records a refusal in
 * the shared optional and returns success, and either outcome rolls the transaction back. Slot
 * counts go through take_place and release_place: a booking that moves takes its new slot before
 * freeing its old one, and a cancellation frees the place it held. A new booking also gets its
 * readable number and posts a store notice inside the same transaction.
 */
#include "modules/appointment/appointment_book.h"

#include <optional>

#include <fmt/format.h>

#include "core/mobile.h"
#include "core/text_rules.h"
#include "modules/appointment/appointment_settings.h"
#include "modules/appointment/display_texts.h"
#include "modules/appointment/slot_places.h"
#include "modules/common/store_clock_of.h"
#include "modules/notice/notices.h"

namespace tolvane::appointment {

namespace {

// Stored status codes used by this file; none of these paths writes the value 4.
constexpr int kWaiting = 1, kConfirmed = 2, kArrived = 3, kCancelled = 5;

struct Visit {
  std::string day;   // "YYYY-MM-DD"
  std::string slot;  // "HH:mm"
  // Epoch milliseconds of day plus slot on the store's clock, compared against the request's
  // now_ms.
  std::int64_t at_ms = 0;
};

struct FormRecord {
  std::int64_t id = 0;
  std::string name, mobile, product_name, remark, staff_name;
  // A product_id or staff_id of 0 or less means none was chosen. number keeps its default, and the
  // insert writes the literal 1.
  std::int64_t product_id = 0, staff_id = 0, number = 1;
  db::Value member;  // the brand's member with the visitor's mobile, if any
  Visit visit;
};

// Runs `body` in one transaction; a refusal it reports rolls everything back
// and is answered as it is, a storage failure as an internal error.
using Step =
    std::function<std::expected<void, std::string>(db::Database& tx, std::optional<http::ApiError>& refusal)>;
// The refusal is checked before the storage result. When the body records a refusal but returns
// success, the callback turns that into the error "refused" so nothing commits, and the caller
// still gets the refusal instead of an internal error.
std::expected<void, http::ApiError> in_transaction(db::Database& db, const Step& body) {
  std::optional<http::ApiError> refusal;
  auto done = db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    auto result = body(tx, refusal);
    if (result && refusal) return std::unexpected("refused");
    return result;
  });
  if (refusal) return std::unexpected(*refusal);
  if (!done) return http::internal_error(done.error());
  return {};
}

// Records why the transaction must not commit; the caller answers it.
std::expected<void, std::string> refuse(std::optional<http::ApiError>& refusal, int code, std::string msg) {
  // Returns success on purpose so helpers can write `return refuse(...)`; in_transaction sees the
  // recorded refusal and rolls back.
  refusal = http::ApiError{code, std::move(msg)};
  return {};
}

// Accepts a JSON integer, or a string of 1 to 11 digits; anything else reads as 0. Eleven digits
// top out at 99999999999, which std::stoll can hold, so it cannot throw for range. Example: "42"
// gives 42, while "-3" and "4a" give 0.
std::int64_t number_of(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  if (it != body.end() && it->is_number_integer()) return it->get<std::int64_t>();
  if (it != body.end() && it->is_string() && !it->get<std::string>().empty() &&
      it->get<std::string>().size() < 12 &&
      it->get<std::string>().find_first_not_of("0123456789") == std::string::npos)
    return std::stoll(it->get<std::string>());
  return 0;
}

// A missing or non-string field reads as empty, so the later emptiness checks also catch wrong
// types. The value is trimmed first, so text that is all blanks counts as empty.
std::string text_of(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  return it != body.end() && it->is_string() ? std::string(core::trim(it->get<std::string>()))
                                             : std::string();
}

// The visit a form or a time change asks for, on the store's clock; it must
// not lie in the past.
std::expected<Visit, http::ApiError> read_visit(const core::StoreClock& clock, const std::string& day,
                                                const std::string& slot, std::int64_t now_ms) {
  // The combined string is parsed first, but the day check reports first, so a bad day gets the
  // date message even when the whole string fails to parse.
  auto at = clock.parse(day + " " + slot);
  if (!core::StoreClock::parse_day(day)) return http::bad_request("请选择预约日期");
  if (!at) return http::bad_request("请选择预约时间");
  // A visit exactly at now also counts as past.
  if (*at <= now_ms) return http::bad_request("预约时间已过，请选择之后的时间");
  return Visit{day, slot, *at};
}

std::expected<FormRecord, http::ApiError> read_form(const nlohmann::json& body, const core::StoreClock& clock,
                                                    std::int64_t now_ms) {
  // Fields are checked in a fixed order and the first failure answers. A form missing both mobile
  // and name therefore reports only the mobile.
  if (!body.is_object()) return http::bad_request("预约信息格式错误");
  FormRecord f;
  f.id = number_of(body, "id");
  f.name = text_of(body, "name");
  f.mobile = text_of(body, "mobile");
  f.product_id = number_of(body, "product_id");
  f.product_name = text_of(body, "product_name");
  f.staff_id = number_of(body, "staff_id");
  f.remark = text_of(body, "remark");
  if (f.mobile.empty()) return http::bad_request("请输入手机号码");
  // The mobile must be at most 11 ASCII digits, with no sign, spaces or separators; shorter
  // numbers pass.
  if (f.mobile.size() > 11 || f.mobile.find_first_not_of("0123456789") != std::string::npos)
    return http::bad_request("手机号码格式错误");
  if (f.name.empty()) return http::bad_request("请输入预约姓名");
  if (core::char_count(f.name) > 10) return http::bad_request("预约姓名不能超过10个字");
  // Either a product id or free-text product name is enough. When an id is given, resolve_names
  // replaces the text with the stored name.
  if (f.product_id <= 0 && f.product_name.empty()) return http::bad_request("请选择预约项目");
  if (core::char_count(f.product_name) > 30) return http::bad_request("预约项目名称过长");
  if (core::char_count(f.remark) > 100) return http::bad_request("备注不能超过100个字");
  auto visit = read_visit(clock, text_of(body, "date"), text_of(body, "time"), now_ms);
  if (!visit) return std::unexpected(visit.error());
  f.visit = *visit;
  return f;
}

// Fills the product's and the staff member's names from this store's records.
std::expected<void, std::string> resolve_names(db::Database& tx, std::int64_t store_id, FormRecord& f,
                                               std::optional<http::ApiError>& refusal) {
  if (f.product_id > 0) {
    auto product =
        tx.query_one("SELECT name FROM products WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                     {f.product_id, store_id});
    if (!product) return std::unexpected(product.error());
    // Products are matched within this store and must not be soft-deleted, so an id from another
    // store reads as not found.
    if (!*product) return refuse(refusal, http::kNotFound, "预约项目不存在");
    f.product_name = (*product)->text("name");
  }
  // The member profile lists a member's appointments by this link.
  auto member = tx.query_one(
      "SELECT m.id FROM members m JOIN stores s ON s.brand_id = m.brand_id "
      "WHERE s.id = ? AND m.mobile = ? AND m.deleted_at IS NULL",
      {store_id, f.mobile});
  if (!member) return std::unexpected(member.error());
  // With no matching member, member_id is stored as NULL. The match is by mobile across every
  // store of the brand.
  f.member = *member ? db::Value((*member)->integer("id")) : db::Value();
  if (f.staff_id > 0) {
    // Only users of this store with status 1 can be assigned as staff.
    auto staff = tx.query_one("SELECT name FROM users WHERE id = ? AND store_id = ? AND status = 1",
                              {f.staff_id, store_id});
    if (!staff) return std::unexpected(staff.error());
    if (!*staff) return refuse(refusal, http::kNotFound, "预约员工不存在");
    f.staff_name = (*staff)->text("name");
  }
  return {};
}

std::expected<void, std::string> take(db::Database& tx, std::int64_t store_id, const Visit& visit,
                                      const AppointmentSettings& settings,
                                      std::optional<http::ApiError>& refusal) {
  // take_place counts against settings.max_number for this store, day and slot. A false result
  // means the slot is full, and it becomes a refusal rather than a storage error.
  auto taken = take_place(tx, SlotKey{store_id, visit.day, visit.slot}, settings.max_number);
  if (!taken) return std::unexpected(taken.error());
  if (!*taken) return refuse(refusal, http::kBadRequest, "该时间段预约已满，请选择其他时间");
  return {};
}

std::expected<void, std::string> announce(db::Database& tx, const Actor& actor, const core::StoreClock& clock,
                                          std::int64_t id, const FormRecord& f) {
  // Runs inside the booking's transaction, so a failed notice also rolls back the new booking.
  VisitTexts texts = visit_texts(clock, f.visit.at_ms, actor.now_ms);
  notice::NewNotice n{.title = "新预约提醒",
                      .content = fmt::format("{} 预约了 {}（{}）的{}", f.name, texts.datetime_text,
                                             texts.datetime_week, f.product_name),
                      .type_name = "预约",
                      .link = fmt::format("/appointment?id={}", id)};
  auto posted = notice::post_notice(tx, actor.store_id, n, actor.now_ms);
  if (!posted) return std::unexpected(posted.error());
  return {};
}

struct Booked {
  int status;
  SlotKey key;
};

std::expected<std::optional<Booked>, std::string> find_booking(db::Database& tx, std::int64_t store_id,
                                                               std::int64_t id) {
  auto row = tx.query_one(
      "SELECT status, day, slot FROM appointments WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
      {id, store_id});
  if (!row) return std::unexpected(row.error());
  // A missing row and a soft-deleted row both give nullopt. The day and slot come back as the
  // SlotKey used later to free the place.
  if (!*row) return std::nullopt;
  return Booked{static_cast<int>((*row)->integer("status")),
                {store_id, (*row)->text("day"), (*row)->text("slot")}};
}

// Waiting, confirmed and arrived bookings each hold a place in their slot.
bool holds_place(int status) {
  return status == kWaiting || status == kConfirmed || status == kArrived;
}

}  // namespace

std::expected<std::int64_t, http::ApiError> save_form(db::Database& db, const Actor& actor,
                                                      const nlohmann::json& body) {
  // The store clock and settings are read before the transaction opens. The form id is copied into
  // `id`, so the lambda can overwrite it with a new row's id, which is what gets returned.
  auto clock = common::store_clock_of(db, actor.store_id);
  if (!clock) return http::internal_error(clock.error());
  auto form = read_form(body, *clock, actor.now_ms);
  if (!form) return std::unexpected(form.error());
  auto settings = load_settings(db, actor.store_id);
  if (!settings) return http::internal_error(settings.error());
  FormRecord f = *form;
  std::int64_t id = f.id;
  auto done = in_transaction(
      db, [&](db::Database& tx, std::optional<http::ApiError>& refusal) -> std::expected<void, std::string> {
        // Names are resolved first, so the stored row carries this store's product and staff names
        // as of save time.
        if (auto named = resolve_names(tx, actor.store_id, f, refusal); !named || refusal) return named;
        std::optional<Booked> before;
        if (id > 0) {
          auto found = find_booking(tx, actor.store_id, id);
          if (!found) return std::unexpected(found.error());
          if (!*found) return refuse(refusal, http::kNotFound, "预约不存在");
          // Only waiting or confirmed bookings can be edited.
          if ((*found)->status != kWaiting && (*found)->status != kConfirmed)
            return refuse(refusal, http::kBadRequest, "该预约已结束，不能修改");
          before = *found;
        }
        // A new booking always counts as a move. An edit that keeps its day and slot skips the
        // enabled and bookable checks and takes no place, so it does not count against the slot
        // again.
        bool moves = !before || before->key.day != f.visit.day || before->key.slot != f.visit.slot;
        if (moves) {
          if (!settings->enabled()) return refuse(refusal, http::kBadRequest, "门店未开启预约");
          if (!settings->bookable(f.visit.slot)) return refuse(refusal, http::kBadRequest, "该时间不可预约");
          // The new place is taken before the old one is freed. If the new slot is full, the
          // refusal rolls everything back and the old place stays held.
          if (auto taken = take(tx, actor.store_id, f.visit, *settings, refusal); !taken || refusal)
            return taken;
          if (before)
            if (auto freed = release_place(tx, before->key); !freed) return freed;
        }
        // A value of 0 or less is stored as NULL, not as 0.
        db::Value staff = f.staff_id > 0 ? db::Value(f.staff_id) : db::Value();
        db::Value product = f.product_id > 0 ? db::Value(f.product_id) : db::Value();
        if (before) {
          auto updated = tx.query(
              "UPDATE appointments SET name = ?, mobile = ?, member_id = ?, product_id = ?, product_name = "
              "?, "
              "staff_id = ?, staff_name = ?, "
              "day = ?, slot = ?, visit_at = ?, remark = ? WHERE id = ?",
              {f.name, f.mobile, f.member, product, f.product_name, staff, f.staff_name, f.visit.day,
               f.visit.slot, f.visit.at_ms, f.remark, id});
          if (!updated) return std::unexpected(updated.error());
          return {};
        }
        // Status 1 is kWaiting. `no` starts empty because it is built from the id this insert
        // returns.
        auto inserted = tx.query_one(
            "INSERT INTO appointments (store_id, no, name, mobile, member_id, product_id, product_name, "
            "staff_id, staff_name, day, slot, "
            "visit_at, number, status, remark, user_id, created_at) VALUES (?, '', ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, 1, 1, ?, ?, ?) "
            "RETURNING id",
            {actor.store_id, f.name, f.mobile, f.member, product, f.product_name, staff, f.staff_name,
             f.visit.day, f.visit.slot, f.visit.at_ms, f.remark, actor.user_id, actor.now_ms});
        if (!inserted) return std::unexpected(inserted.error());
        id = (*inserted)->integer("id");
        // The number people read: the booking's store day and its id.
        core::CivilTime made = clock->civil(actor.now_ms);
        // Two-digit year, month and day of the store's date at creation, followed by the id modulo
        // 10000 padded to four digits, ten characters in all. Example: id 123456 ends in 3456, and
        // id 7 ends in 0007.
        std::string no =
            fmt::format("{:02d}{:02d}{:02d}{:04d}", made.year % 100, made.month, made.day, id % 10000);
        if (auto numbered = tx.query("UPDATE appointments SET no = ? WHERE id = ?", {no, id}); !numbered)
          return std::unexpected(numbered.error());
        return announce(tx, actor, *clock, id, f);
      });
  if (!done) return std::unexpected(done.error());
  return id;
}

std::expected<void, http::ApiError> set_status(db::Database& db, const Actor& actor, std::int64_t id,
                                               int status) {
  // Waiting cannot be requested; only confirmed, arrived or cancelled can.
  if (status != kConfirmed && status != kArrived && status != kCancelled)
    return http::bad_request("预约状态只能改为已确认、已到店或已取消");
  return in_transaction(
      db, [&](db::Database& tx, std::optional<http::ApiError>& refusal) -> std::expected<void, std::string> {
        auto found = find_booking(tx, actor.store_id, id);
        if (!found) return std::unexpected(found.error());
        if (!*found) return refuse(refusal, http::kNotFound, "预约不存在");
        int from = (*found)->status;
        // Allowed moves are waiting to confirmed, and waiting or confirmed to arrived or
        // cancelled. Example: confirmed to confirmed is refused, as is any move out of arrived or
        // cancelled.
        bool allowed =
            (status == kConfirmed && from == kWaiting) ||
            ((status == kArrived || status == kCancelled) && (from == kWaiting || from == kConfirmed));
        if (!allowed) return refuse(refusal, http::kBadRequest, "当前状态不能进行该操作");
        // The column comes from three fixed names, so only those literals are formatted into the
        // SQL; each transition stamps its own time.
        const char* stamp = status == kConfirmed ? "confirmed_at"
                            : status == kArrived ? "arrived_at"
                                                 : "cancelled_at";
        // The `status = ?` condition bound to `from` makes the update apply only while the row
        // still has the status read above.
        auto updated =
            tx.query_one(fmt::format("UPDATE appointments SET status = ?, {} = ? WHERE id = ? AND status = ? "
                                     "RETURNING id",
                                     stamp),
                         {std::int64_t{status}, actor.now_ms, id, std::int64_t{from}});
        if (!updated) return std::unexpected(updated.error());
        // Here `from` is always waiting or confirmed, so a cancellation gives its place back.
        if (status == kCancelled && holds_place(from)) return release_place(tx, (*found)->key);
        return {};
      });
}

std::expected<void, http::ApiError> set_time(db::Database& db, const Actor& actor, std::int64_t id,
                                             const std::string& datetime) {
  auto clock = common::store_clock_of(db, actor.store_id);
  if (!clock) return http::internal_error(clock.error());
  // The string must be at least 16 characters and parse on the store clock before it is cut. Its
  // first 10 characters are taken as the day and the 5 starting at offset 11 as the slot, as in
  // "YYYY-MM-DD HH:mm".
  if (datetime.size() < 16 || !clock->parse(datetime)) return http::bad_request("请选择新的到店时间");
  auto visit = read_visit(*clock, datetime.substr(0, 10), datetime.substr(11, 5), actor.now_ms);
  if (!visit) return std::unexpected(visit.error());
  auto settings = load_settings(db, actor.store_id);
  if (!settings) return http::internal_error(settings.error());
  return in_transaction(
      db, [&](db::Database& tx, std::optional<http::ApiError>& refusal) -> std::expected<void, std::string> {
        auto found = find_booking(tx, actor.store_id, id);
        if (!found) return std::unexpected(found.error());
        if (!*found) return refuse(refusal, http::kNotFound, "预约不存在");
        if ((*found)->status != kWaiting && (*found)->status != kConfirmed)
          return refuse(refusal, http::kBadRequest, "该预约已结束，不能修改时间");
        // Only a change of day or slot touches the slot counts; otherwise just the visit time is
        // rewritten.
        if ((*found)->key.day != visit->day || (*found)->key.slot != visit->slot) {
          // A time the staff picked freely still counts against the most
          // bookings one time of day takes.
          if (auto taken = take(tx, actor.store_id, *visit, *settings, refusal); !taken || refusal)
            return taken;
          // The old place is freed only after the new one is taken, as in save_form.
          if (auto freed = release_place(tx, (*found)->key); !freed) return freed;
        }
        auto updated = tx.query("UPDATE appointments SET day = ?, slot = ?, visit_at = ? WHERE id = ?",
                                {visit->day, visit->slot, visit->at_ms, id});
        if (!updated) return std::unexpected(updated.error());
        return {};
      });
}

std::expected<void, http::ApiError> destroy(db::Database& db, const Actor& actor, std::int64_t id) {
  return in_transaction(
      db, [&](db::Database& tx, std::optional<http::ApiError>& refusal) -> std::expected<void, std::string> {
        auto found = find_booking(tx, actor.store_id, id);
        if (!found) return std::unexpected(found.error());
        if (!*found) return refuse(refusal, http::kNotFound, "预约不存在");
        // Only cancelled bookings can be deleted, and deleting only sets deleted_at. No place is
        // freed here because cancelling already freed it.
        if ((*found)->status != kCancelled) return refuse(refusal, http::kBadRequest, "只能删除已取消的预约");
        auto deleted = tx.query("UPDATE appointments SET deleted_at = ? WHERE id = ?", {actor.now_ms, id});
        if (!deleted) return std::unexpected(deleted.error());
        return {};
      });
}

}  // namespace tolvane::appointment
