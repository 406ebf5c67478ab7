/*
 * Builds the coupons a member can use now from rows selected with kHeldCouponColumns and
 * kHeldCouponJoin, and issues one copy of a template to a member. Reading makes a HeldCoupon with
 * its display texts for each row that carries a copy, then runs one query per item-limited
 * template to fill the product ids of every copy of it. Issuing runs three steps on the caller's
 * `tx` in a fixed order: claim a copy from the template's volume, insert the member_coupons row
 * with its validity, then log the 'issue' movement under the new copy's id.
 */
#include "modules/coupon/member_coupons.h"

#include <map>

#include "core/clock.h"
#include "modules/coupon/coupon_ledger.h"
#include "modules/coupon/coupon_template.h"

namespace tolvane::coupon {

namespace {
// One day in milliseconds: 24 × 3600 × 1000 = 86,400,000.
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

}  // namespace

std::expected<std::vector<HeldCoupon>, std::string> read_held_coupons(db::Database& db,
                                                                      const db::Rows& rows) {
  std::vector<HeldCoupon> held;
  // Holds positions in `held` rather than pointers, because `held` reallocates as it grows;
  // grouping by template means one items query per template, even when a member holds several
  // copies of it.
  std::map<std::int64_t, std::vector<std::size_t>> scoped;  // template → copies limited to items
  for (const db::Row& row : rows) {
    // The LEFT JOIN yields a row with null copy columns for a member with no usable copy, and a
    // null template id when the template row does not join; neither becomes a coupon.
    if (row.is_null("mc_id") || row.is_null("mc_coupon_id")) continue;
    HeldCoupon c;
    c.offer.id = row.integer("mc_id");
    c.offer.type = static_cast<int>(row.integer("mc_type"));
    c.offer.value = row.integer("mc_value");
    c.offer.min_amount = row.integer("mc_min_amount");
    c.offer.max_discount = row.integer("mc_max_discount");
    int scope = static_cast<int>(row.integer("mc_scope_type"));
    // Any scope value other than 2 counts as valid for all items.
    c.offer.all_items = scope != 2;
    c.name = row.text("mc_name");
    c.value_text = value_text(c.offer.type, c.offer.value);
    c.threshold_text = threshold_text(c.offer.min_amount);
    c.scope_text = scope_text(scope);
    // A copy with no expiry is shown as permanently valid; otherwise the formatted time is cut to
    // its first 16 characters.
    c.validity_text = row.is_null("mc_expire_at")
                          ? "永久有效"
                          : "有效期至 " + core::format_time(row.integer("mc_expire_at")).substr(0, 16);
    // held.size() taken before the push is the index this copy lands at.
    if (!c.offer.all_items) scoped[row.integer("mc_coupon_id")].push_back(held.size());
    held.push_back(std::move(c));
  }
  for (const auto& [coupon_id, copies] : scoped) {
    auto items = db.query("SELECT product_id FROM coupon_template_items WHERE coupon_id = ?", {coupon_id});
    // One failed items query fails the whole read; no partial list is returned.
    if (!items) return std::unexpected(items.error());
    // Every copy of one template gets the same item set.
    for (std::size_t copy : copies)
      for (const db::Row& item : *items) held[copy].offer.product_ids.insert(item.integer("product_id"));
  }
  return held;
}

std::expected<std::int64_t, std::string> issue_coupon(db::Database& tx, std::int64_t store_id,
                                                      std::int64_t coupon_id, std::int64_t member_id,
                                                      int source, std::int64_t now_ms,
                                                      std::optional<std::int64_t> operator_id) {
  // The copy is counted first, and only while the volume has one left: two
  // members taking the last copy at once cannot both get it.
  auto tpl = tx.query_one(
      "UPDATE coupon_templates SET issued_count = issued_count + 1 "
      "WHERE id = ? AND store_id = ? AND deleted_at IS NULL AND (total_count = 0 OR issued_count < "
      "total_count) "
      "RETURNING valid_type, valid_days, start_at, end_at",
      {coupon_id, store_id});
  // Only a storage error lands here; an UPDATE that matches no row is not an error.
  if (!tpl) return std::unexpected(tpl.error());
  // No row comes back when the template is missing, deleted, in another store, or already fully
  // issued (a total_count of 0 means unlimited); each of these is answered as sold out.
  if (!*tpl) return std::unexpected(kSoldOut);
  const db::Row& t = **tpl;
  db::Value valid_from;
  db::Value expire_at;
  // Type 2 copies the template's fixed window as stored; either end may be null, and the
  // held-coupon join treats a null expiry as no limit.
  if (t.integer("valid_type") == 2) {
    valid_from = t.at("start_at");
    expire_at = t.at("end_at");
  } else {
    // "N days from the day received": the day of receipt counts as the first.
    expire_at = core::start_of_day_ms(now_ms) + t.integer("valid_days") * kDayMs - 1;
  }
  auto rows = tx.query(
      "INSERT INTO member_coupons (store_id, coupon_id, member_id, source, received_at, valid_from, "
      "expire_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id",
      {store_id, coupon_id, member_id, std::int64_t{source}, now_ms, valid_from, expire_at});
  if (!rows) return std::unexpected(rows.error());
  // RETURNING gives exactly one row for a successful single-row insert.
  std::int64_t copy = rows->front().integer("id");
  // The movement records one copy issued, with one usable afterwards, stamped with the same store,
  // operator and time as the copy.
  if (auto logged = log_coupon(tx,
                               {.member_coupon_id = copy,
                                .coupon_id = coupon_id,
                                .member_id = member_id,
                                .kind = "issue",
                                .amount = 1,
                                .usable_after = 1},
                               {.store_id = store_id, .operator_id = operator_id, .at_ms = now_ms});
      !logged)
    return std::unexpected(logged.error());
  return copy;
}

}  // namespace tolvane::coupon
