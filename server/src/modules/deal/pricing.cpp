#include "modules/deal/pricing.h"

#include <algorithm>

namespace tolvane::deal {

std::int64_t apply_percent(std::int64_t amount, std::int64_t percent) {
  return (amount * percent + 50) / 100;
}

namespace {

bool grade_applies(const PricedMember& member, const CartItem& item) {
  if (!member.grade || !member.grade->has_discount || member.grade->percent >= 100) return false;
  // "Balance only" grades reward paying from the stored balance; a member
  // with nothing stored pays list prices.
  if (member.grade->balance_only && member.balance <= 0) return false;
  return !member.grade->item_limit || member.grade->product_ids.contains(item.product_id);
}

PricedLine price_line(const CartItem& item, const std::optional<PricedMember>& member) {
  PricedLine line;
  if (item.custom_price) {
    line.unit_price = *item.custom_price;
    line.list_total = line.total = *item.custom_price * item.number;
    return line;
  }
  line.list_total = item.list_price * item.number;
  line.unit_price = item.list_price;
  if (!member) {
    line.total = line.list_total;
    return line;
  }
  // A member price is the member's own price for the item, so the grade
  // discount only reaches items without one.
  if (item.member_price && *item.member_price < item.list_price) {
    line.unit_price = *item.member_price;
    line.total = line.unit_price * item.number;
    line.member_deduct = line.list_total - line.total;
    return line;
  }
  line.total = line.list_total;
  if (grade_applies(*member, item)) {
    line.total = apply_percent(line.list_total, member->grade->percent);
    line.grade_discount = line.list_total - line.total;
  }
  return line;
}

}  // namespace

std::optional<std::int64_t> coupon_discount(const CouponOffer& coupon, const std::vector<CartItem>& items,
                                            const std::vector<PricedLine>& lines) {
  // The threshold counts what the covered items come to after member price
  // and grade discount: the coupon rewards what the customer actually buys.
  std::int64_t base = 0;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (coupon.all_items || coupon.product_ids.contains(items[i].product_id)) base += lines[i].total;
  if (base <= 0 || base < coupon.min_amount) return std::nullopt;
  std::int64_t off = 0;
  if (coupon.type == 1) {
    off = base - apply_percent(base, coupon.value);
    if (coupon.max_discount > 0) off = std::min(off, coupon.max_discount);
  } else {
    off = std::min(coupon.value, base);
  }
  if (off <= 0) return std::nullopt;
  return off;
}

DealFigures price_deal(const DealInput& input) {
  DealFigures out;
  std::int64_t subtotal = 0;
  for (const CartItem& item : input.items) {
    PricedLine line = price_line(item, input.member);
    out.total_original_price += line.list_total;
    out.total_deduct_price += line.member_deduct;
    out.grade_discount_price += line.grade_discount;
    subtotal += line.total;
    out.lines.push_back(line);
  }

  if (input.member) {
    for (const CouponOffer& coupon : input.coupons)
      if (auto off = coupon_discount(coupon, input.items, out.lines))
        out.coupons.push_back({coupon.id, *off});
    std::stable_sort(out.coupons.begin(), out.coupons.end(),
                     [](const UsableCoupon& a, const UsableCoupon& b) { return a.discount > b.discount; });
    for (const UsableCoupon& usable : out.coupons)
      if (usable.id == input.chosen_coupon) {
        out.coupon_id = usable.id;
        out.coupon_discount = usable.discount;
      }
  }
  // A coupon never takes more than the cart comes to, so this stays >= 0.
  out.total_price = subtotal - out.coupon_discount;
  out.change_give = std::clamp<std::int64_t>(input.change_give, 0, out.total_price);
  std::int64_t due = out.total_price - out.change_give;

  if (input.member && input.points.cash_enable && input.points.cash_rate > 0) {
    out.integral_cash_enabled = true;
    // Points pay whole fen: cash_rate points are one yuan.
    // In 128 bits: a member's points times 100 need not fit 64.
    using Wide = __int128;
    out.max_deduct_amount = static_cast<std::int64_t>(std::min<Wide>(
        due, Wide{std::max<std::int64_t>(input.member->integral, 0)} * 100 / input.points.cash_rate));
    out.max_deduct_integral =
        static_cast<std::int64_t>((Wide{out.max_deduct_amount} * input.points.cash_rate + 99) / 100);
    if (input.use_integral) {
      out.use_integral = out.max_deduct_integral;
      out.integral_deduct = out.max_deduct_amount;
      due -= out.integral_deduct;
    }
  }
  if (input.member) out.balance_deduct = std::clamp<std::int64_t>(input.member->balance, 0, due);
  out.pay_amount = due - out.balance_deduct;
  return out;
}

}  // namespace tolvane::deal
