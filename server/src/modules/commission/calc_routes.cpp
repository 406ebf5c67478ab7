// The counter's staff dialog asks what the ticked staff would earn on a
// line; the booking computes the same again from the priced order.
#include <map>

#include "core/money.h"
#include "modules/commission/commission_items.h"
#include "modules/commission/commission_routes.h"
#include "modules/commission/commission_rules.h"
#include "modules/commission/staff_credits.h"

namespace tolvane::commission {

namespace {

// Upper bound on one line's quantity.
constexpr std::int64_t kMaxNumber = 100'000;

// Sums of each employee over the lines asked, in the order first named.
class Totals {
 public:
  void add(const std::vector<CreditedShare>& shares) {
    for (const CreditedShare& s : shares) {
      // A new id gets the current size as its slot, which is exactly where the push_back below
      // places it.
      auto [it, fresh] = index_.try_emplace(s.staff_id, totals_.size());
      if (fresh) totals_.push_back({s.staff_id, {}});
      Share& sum = totals_[it->second].second;
      sum.commission += s.share.commission;
      sum.appoint_commission += s.share.appoint_commission;
    }
  }
  nlohmann::json json() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [id, sum] : totals_)
      list.push_back({{"id", id},
                      {"commission", core::format_yuan(sum.commission)},
                      {"appoint_commission", core::format_yuan(sum.appoint_commission)}});
    return list;
  }

 private:
  std::map<std::int64_t, std::size_t> index_;
  std::vector<std::pair<std::int64_t, Share>> totals_;
};

// Validates one consume line and adds its staff shares. The product must exist in the caller's
// store, and the quantity must be an integer from 1 to kMaxNumber, defaulting to 1. The line
// amount is the unit price times the quantity, and the line also carries the unit cost for the
// item's type.
std::expected<void, http::ApiError> add_product_line(modules::Services& services, std::int64_t store_id,
                                                     const nlohmann::json& product, Totals& totals) {
  if (!product.is_object() || !product.contains("id") || !product["id"].is_number_integer())
    return http::bad_request("参数 products 格式错误，应为商品列表");
  std::int64_t id = product["id"].get<std::int64_t>();
  auto kind =
      services.db.query_one("SELECT type FROM products WHERE id = ? AND store_id = ?", {id, store_id});
  if (!kind) return http::internal_error(kind.error());
  if (!*kind) return http::not_found("商品不存在");
  // A quantity sent as a string, such as "2", is refused rather than converted.
  auto number = product.value("number", nlohmann::json(1));
  if (!number.is_number_integer() || number.get<std::int64_t>() < 1 ||
      number.get<std::int64_t>() > kMaxNumber)
    return http::bad_request("商品数量不正确");
  auto real_price = read_amount(product, "real_price", "实际单价");
  if (!real_price) return std::unexpected(real_price.error());
  auto credits = read_staff_credits(product.value("staffs", nlohmann::json::array()));
  if (!credits) return std::unexpected(credits.error());
  std::int64_t item_kind = (*kind)->integer("type");
  auto cost = unit_cost(services.db, store_id, item_kind, id);
  if (!cost) return http::internal_error(cost.error());
  // A real_price of 3000 with a quantity of 2 gives a line amount of 6000, with the unit cost
  // passed alongside.
  Line line{*real_price * number.get<std::int64_t>(), number.get<std::int64_t>(), *cost};
  auto shares = credit_line(services.db, store_id, item_kind, id, line, *credits);
  if (!shares) return std::unexpected(shares.error());
  totals.add(*shares);
  return {};
}

// A "fast-stored" request credits a single quick-amount line with quantity 1 and cost 0. A
// "consume" request sums the shares over every product line. The first invalid line fails the
// whole request, and no partial totals are returned.
http::ApiResult calc(modules::Services& services, http::RequestContext& ctx) {
  const nlohmann::json& body = ctx.json();
  std::int64_t store_id = ctx.caller().store_id;
  std::string type = body.value("type", std::string());
  Totals totals;
  if (type == "fast-stored") {
    auto amount = read_amount(body, "amount", "金额");
    if (!amount) return std::unexpected(amount.error());
    auto credits = read_staff_credits(body.value("staffs", nlohmann::json::array()));
    if (!credits) return std::unexpected(credits.error());
    auto shares =
        credit_line(services.db, store_id, kQuickAmount, kQuickAmountItem, {*amount, 1, 0}, *credits);
    if (!shares) return std::unexpected(shares.error());
    totals.add(*shares);
    return totals.json();
  }
  if (type != "consume") return http::bad_request("参数 type 格式错误，应为 consume 或 fast-stored");
  const nlohmann::json products = body.value("products", nlohmann::json::array());
  // An absent products list is empty, and the response is an empty list.
  if (!products.is_array()) return http::bad_request("参数 products 格式错误，应为商品列表");
  for (const auto& product : products)
    if (auto added = add_product_line(services, store_id, product, totals); !added)
      return std::unexpected(added.error());
  return totals.json();
}

// Credits one card-template line at the typed price, with quantity 1 and cost 0, after checking
// that the template exists in the caller's store.
http::ApiResult open_card(modules::Services& services, http::RequestContext& ctx) {
  const nlohmann::json& body = ctx.json();
  std::int64_t store_id = ctx.caller().store_id;
  const nlohmann::json card = body.value("card", nlohmann::json::object());
  if (!card.is_object() || !card.contains("id") || !card["id"].is_number_integer())
    return http::bad_request("参数 card 格式错误");
  std::int64_t id = card["id"].get<std::int64_t>();
  auto exists = item_exists(services.db, store_id, kCardTemplate, id);
  if (!exists) return http::internal_error(exists.error());
  if (!*exists) return http::not_found("卡项不存在");
  auto price = read_amount(card, "price", "售价");
  if (!price) return std::unexpected(price.error());
  auto credits = read_staff_credits(body.value("staffs", nlohmann::json::array()));
  if (!credits) return std::unexpected(credits.error());
  auto shares = credit_line(services.db, store_id, kCardTemplate, id, {*price, 1, 0}, *credits);
  if (!shares) return std::unexpected(shares.error());
  Totals totals;
  totals.add(*shares);
  return totals.json();
}

}  // namespace

void register_calc_routes(http::Router& router, modules::Services& services) {
  router.post("/api/store/commission/calc", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return calc(services, ctx); });
  router.post("/api/store/commission/openCard", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return open_card(services, ctx); });
}

}  // namespace tolvane::commission
