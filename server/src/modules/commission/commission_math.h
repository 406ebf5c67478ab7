#pragma once
// How a sold line's commission is shared among the staff credited with it
// (server/COMMISSIONS.md). Pure arithmetic on fen: the routes read the rules
// and the line, the booking stores what comes out.
#include <cstdint>
#include <optional>
#include <vector>

namespace tolvane::commission {

// Item kinds, as the rules screen names its tabs.
enum ItemKind : std::int64_t { kGoods = 1, kService = 2, kQuickAmount = 3, kCardTemplate = 4 };
enum RuleType : std::int64_t { kFixed = 1, kPercentage = 2 };
inline constexpr std::int64_t kQuickAmountItem = 1;
// 100 % in the hundredths of a percent rates are kept in.
inline constexpr std::int64_t kWholeRate = 10'000;

struct Rule {
  std::int64_t type = kPercentage;
  std::int64_t rate = 0;          // hundredths of a percent
  std::int64_t fixed_amount = 0;  // fen per unit
  bool deduct_cost = false;
  std::optional<std::int64_t> appoint_type;
  std::int64_t appoint_value = 0;  // hundredths of a percent or fen per unit
};

struct Line {
  std::int64_t amount = 0;  // what the line really brings in, after every discount
  std::int64_t number = 1;
  std::int64_t unit_cost = 0;
};

struct Credit {
  std::optional<Rule> rule;  // the rule of the employee's position for the item, if any
  bool designated = false;
};

struct Share {
  std::int64_t performance = 0;
  std::int64_t commission = 0;  // the designated reward included
  std::int64_t appoint_commission = 0;
};

// One share per credit, in the order given; `reward_on` is the store's
// designated-reward switch.
std::vector<Share> share_line(const Line& line, const std::vector<Credit>& credits, bool reward_on);

}  // namespace tolvane::commission
