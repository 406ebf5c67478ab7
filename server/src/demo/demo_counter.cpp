/*
 * Seeds the head store's points settings and three coupon templates, then gives the brand's
 * lowest-id undeleted members (at most 12) points and coupons, all through the caller's
 * transaction. Template ids are kept in insertion order, so the member loop can hand out only the
 * first template to the later members.
 */
#include "demo/demo_counter.h"

#include "core/clock.h"
#include "modules/coupon/coupon_template.h"
#include "modules/coupon/member_coupons.h"
#include "modules/member/member_ledger.h"

namespace tolvane::demo {

std::expected<void, std::string> seed_demo_counter(db::Database& tx, std::int64_t brand_id,
                                                   std::int64_t store_id) {
  std::int64_t now = core::now_ms();
  // A single settings row for the store, with every switch set to 1.
  auto rules = tx.query(
      "INSERT INTO points_settings (store_id, is_enable, apply_card, consume, deduct_card, wemall, "
      "cash_enable, "
      "cash_rate) VALUES (?, 1, 1, 1, 1, 1, 1, 100)",
      {store_id});
  if (!rules) return std::unexpected(rules.error());

  coupon::CouponTemplate off20{
      .name = "满100减20", .type = 2, .value = 2000, .min_amount = 10000, .valid_days = 30};
  coupon::CouponTemplate rate88{
      .name = "全场8.8折", .type = 1, .value = 88, .max_discount = 5000, .valid_days = 30, .per_limit = 2};
  coupon::CouponTemplate newcomer{.name = "新客立减10元", .type = 2, .value = 1000, .valid_days = 7};
  std::vector<std::int64_t> templates;
  for (const auto* c : {&off20, &rate88, &newcomer}) {
    auto id = coupon::insert_template(tx, store_id, *c, now);
    if (!id) return std::unexpected(id.error());
    templates.push_back(*id);
  }
  // The first members get one of each, the next ones only the deduction coupon.
  auto members = tx.query(
      "SELECT id FROM members WHERE brand_id = ? AND deleted_at IS NULL ORDER BY id LIMIT 12", {brand_id});
  if (!members) return std::unexpected(members.error());
  for (std::size_t i = 0; i < members->size(); ++i) {
    std::int64_t member_id = (*members)[i].integer("id");
    // Grants grow by 250 per member: the first gets 500, the twelfth 3250.
    auto points =
        member::move_points(tx, member_id, {"manual_add", static_cast<std::int64_t>(500 + 250 * i), ""},
                            {.store_id = store_id, .at_ms = now});
    if (!points) return std::unexpected(points.error().text);
    // The first six members get one of each of the three templates; the rest get templates[0]
    // alone, the off20 template.
    std::size_t copies = i < 6 ? templates.size() : 1;
    for (std::size_t t = 0; t < copies; ++t)
      if (auto id = coupon::issue_coupon(tx, store_id, templates[t], member_id, 2, now); !id)
        return std::unexpected(id.error());
  }
  return {};
}

}  // namespace tolvane::demo
