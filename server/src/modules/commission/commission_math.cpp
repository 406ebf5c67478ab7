/*
 * Splits one sold line into per-staff performance and commission, all in fen. share_line divides
 * the line's amount evenly across the credits and then applies each credit's rule. A rule pays
 * either a fixed amount per unit or a percentage of the amount, or of the amount after cost. A
 * designated reward is added on top when the store's switch is on.
 */
#include "modules/commission/commission_math.h"

#include <algorithm>

namespace tolvane::commission {

namespace {

// amount × rate / 100 %, half up; amounts stay below a billion yuan and rates
// at or below 100 %, far from the 64-bit edge.
std::int64_t percent_of(std::int64_t amount, std::int64_t rate) {
  // Adding half of kWholeRate before dividing rounds half up. For example, 12345 fen at 1500 (15
  // %) gives (18517500 + 5000) / 10000 = 1852.
  return (amount * rate + kWholeRate / 2) / kWholeRate;
}

// `total` split into `parts` near-equal fen; the first ones take the remainder.
std::int64_t part_of(std::int64_t total, std::size_t parts, std::size_t index) {
  auto n = static_cast<std::int64_t>(parts);
  // For example, 100 fen over 3 parts gives 34, 33, 33, since only index 0 is below the remainder
  // 1.
  return total / n + (static_cast<std::int64_t>(index) < total % n ? 1 : 0);
}

}  // namespace

std::vector<Share> share_line(const Line& line, const std::vector<Credit>& credits, bool reward_on) {
  std::vector<Share> shares;
  if (credits.empty()) return shares;
  // Negative amounts and counts are clamped to 0, and after_cost never goes below 0, so a cost
  // above the amount gives no deducted-cost commission.
  std::int64_t amount = std::max<std::int64_t>(line.amount, 0);
  std::int64_t number = std::max<std::int64_t>(line.number, 0);
  std::int64_t after_cost = std::max<std::int64_t>(amount - line.unit_cost * number, 0);
  for (std::size_t i = 0; i < credits.size(); ++i) {
    const Credit& credit = credits[i];
    Share share;
    share.performance = part_of(amount, credits.size(), i);
    if (credit.rule) {
      const Rule& rule = *credit.rule;
      if (rule.type == kFixed) {
        share.commission = part_of(rule.fixed_amount * number, credits.size(), i);
      } else {
        std::int64_t base = part_of(rule.deduct_cost ? after_cost : amount, credits.size(), i);
        share.commission = percent_of(base, rule.rate);
      }
      if (reward_on && credit.designated && rule.appoint_type) {
        // The reward is not divided among the credits: a fixed reward counts every unit of the
        // line, and a percentage reward is taken of this share's performance.
        share.appoint_commission = *rule.appoint_type == kFixed
                                       ? rule.appoint_value * number
                                       : percent_of(share.performance, rule.appoint_value);
      }
    }
    // A credit without a rule keeps 0 commission and 0 reward but still receives its performance
    // share.
    share.commission += share.appoint_commission;
    shares.push_back(share);
  }
  return shares;
}

}  // namespace tolvane::commission
