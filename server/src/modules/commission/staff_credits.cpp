/*
 * Turns the staff that a counter attaches to a line into per-employee commission shares.
 * read_staff_credits validates the request's staffs array into StaffCredit values. credit_line
 * then checks each employee against the store, picks the rule of the employee's position for the
 * item, and runs share_line over all the credits at once. Finally it overwrites the commission of
 * manually typed credits.
 */
#include "modules/commission/staff_credits.h"

#include "modules/commission/commission_rules.h"

namespace tolvane::commission {

namespace {

// Accepts true or the integer 1; strings and every other value count as false.
bool is_one(const nlohmann::json& value) {
  return (value.is_boolean() && value.get<bool>()) ||
         (value.is_number_integer() && value.get<std::int64_t>() == 1);
}

}  // namespace

std::expected<std::vector<StaffCredit>, http::ApiError> read_staff_credits(const nlohmann::json& staffs) {
  std::vector<StaffCredit> credits;
  // A null staffs value means no staff rather than an error.
  if (staffs.is_null()) return credits;
  if (!staffs.is_array()) return http::bad_request("参数 staffs 格式错误，应为数组");
  if (staffs.size() > kMaxStaffPerLine) return http::bad_request("每行最多关联20名员工");
  for (const auto& staff : staffs) {
    if (!staff.is_object() || !staff.contains("id") || !staff["id"].is_number_integer())
      return http::bad_request("参数 staffs 格式错误，应为员工列表");
    StaffCredit credit;
    credit.staff_id = staff["id"].get<std::int64_t>();
    // Each id is compared with all earlier ones, and the first repeat refuses the whole list.
    for (const StaffCredit& earlier : credits)
      if (earlier.staff_id == credit.staff_id) return http::bad_request("同一员工不能重复关联");
    credit.designated = is_one(staff.value("is_appoint", nlohmann::json()));
    credit.manual = is_one(staff.value("is_manual", nlohmann::json()));
    // Only manual credits read a typed commission, given in yuan and capped like an order amount.
    if (credit.manual) {
      auto typed = read_amount(staff, "commission", "提成");
      if (!typed) return std::unexpected(typed.error());
      credit.manual_commission = *typed;
    }
    credits.push_back(credit);
  }
  return credits;
}

std::expected<std::vector<CreditedShare>, http::ApiError> credit_line(
    db::Database& db, std::int64_t store_id, std::int64_t kind, std::int64_t item_id, const Line& line,
    const std::vector<StaffCredit>& credits) {
  std::vector<CreditedShare> out;
  if (credits.empty()) return out;
  auto rules = rules_of_item(db, store_id, kind, item_id);
  if (!rules) return http::internal_error(rules.error());
  auto reward_on = reward_enabled(db, store_id);
  if (!reward_on) return http::internal_error(reward_on.error());
  std::vector<Credit> math;
  for (const StaffCredit& credit : credits) {
    auto staff =
        db.query_one("SELECT name, job_id FROM users WHERE id = ? AND store_id = ? AND status IN (0, 1)",
                     {credit.staff_id, store_id});
    if (!staff) return http::internal_error(staff.error());
    if (!*staff) return http::bad_request("员工不存在");
    Credit c{.designated = credit.designated};
    // An employee without a position, or whose position has no rule for the item, gets a Credit
    // with no rule, which earns a performance share and zero commission.
    if (!(*staff)->is_null("job_id")) {
      auto rule = rules->find((*staff)->integer("job_id"));
      if (rule != rules->end()) c.rule = rule->second.rule;
    }
    math.push_back(c);
    out.push_back({credit.staff_id, (*staff)->text("name"), credit, {}});
  }
  // share_line returns one share per credit in the same order, so shares[i] belongs to out[i].
  std::vector<Share> shares = share_line(line, math, *reward_on);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i].share = shares[i];
    // A typed commission is kept as typed; it already holds any reward.
    if (out[i].credit.manual) out[i].share.commission = out[i].credit.manual_commission;
  }
  return out;
}

}  // namespace tolvane::commission
