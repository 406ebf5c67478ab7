/*
 * Hands copies of one template out to members of a brand inside one transaction. hand_out checks
 * the request's bounds first. Inside the transaction it checks the store switch and the template,
 * gathers members through recipients, and issues copies one by one through issue_coupon, stopping
 * when the volume runs out. The transaction body can only fail with a string, so refusals reach
 * the caller through a local ApiError. hand_out_message then turns the HandedOut counts into the
 * screen's text.
 */
#include "modules/coupon/coupon_send.h"

#include <fmt/format.h>

#include "modules/coupon/coupon_switch.h"
#include "modules/coupon/member_coupons.h"

namespace tolvane::coupon {

namespace {

constexpr int kSentFromBackOffice = 2;
constexpr std::size_t kMaxChosen = 1000;

// The members the hand-out goes to: the chosen ones of the brand, or all.
std::expected<std::vector<std::int64_t>, http::ApiError> recipients(db::Database& tx, std::int64_t brand_id,
                                                                    const HandOut& request) {
  std::vector<std::int64_t> ids;
  // With to_all, every undeleted member of the brand is taken in id order, and the chosen ids are
  // not read.
  if (request.to_all) {
    auto rows =
        tx.query("SELECT id FROM members WHERE brand_id = ? AND deleted_at IS NULL ORDER BY id", {brand_id});
    if (!rows) return http::internal_error(rows.error());
    for (const db::Row& r : *rows) ids.push_back(r.integer("id"));
    return ids;
  }
  // Each chosen id must be an undeleted member of the brand, or the whole hand-out is refused;
  // duplicate ids are kept and processed again.
  for (std::int64_t id : request.member_ids) {
    auto found = tx.query_one("SELECT id FROM members WHERE id = ? AND brand_id = ? AND deleted_at IS NULL",
                              {id, brand_id});
    if (!found) return http::internal_error(found.error());
    if (!*found) return http::not_found("会员不存在或已删除");
    ids.push_back(id);
  }
  return ids;
}

}  // namespace

std::expected<HandedOut, http::ApiError> hand_out(db::Database& db, std::int64_t store_id,
                                                  std::int64_t brand_id, const HandOut& request,
                                                  std::int64_t now_ms) {
  // These bounds are checked before any database work: 1 to 10 copies per member, at least one
  // chosen member unless to_all, and at most kMaxChosen chosen ids.
  if (request.count < 1 || request.count > 10) return http::bad_request("每人张数需在 1 到 10 张之间");
  if (!request.to_all && request.member_ids.empty()) return http::bad_request("请选择要派发的会员");
  if (request.member_ids.size() > kMaxChosen) return http::bad_request("一次最多派发给 1000 位会员");
  HandedOut done;
  std::optional<http::ApiError> refusal;
  // A refusal rolls the transaction back, so it books nothing.
  auto refuse = [&](int code, std::string msg) {
    refusal = http::ApiError{code, std::move(msg)};
    return std::unexpected(std::string("refused"));
  };
  auto booked = db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    // Both are cleared at the start of the body, so its results never mix with those of an earlier
    // run of it.
    done = {};
    refusal.reset();
    auto enabled = coupons_enabled(tx, store_id);
    if (!enabled) return std::unexpected(enabled.error());
    if (!*enabled) return refuse(http::kBadRequest, kCouponsOff);
    auto tpl = tx.query_one(
        "SELECT status, per_limit, valid_type, end_at FROM coupon_templates "
        "WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
        {request.coupon_id, store_id});
    if (!tpl) return std::unexpected(tpl.error());
    if (!*tpl) return refuse(http::kNotFound, "优惠券不存在");
    const db::Row& t = **tpl;
    if (t.integer("status") != 1) return refuse(http::kBadRequest, "请先上架该优惠券再派发");
    // A fixed period is also the window for receiving.
    if (t.integer("valid_type") == 2 && !t.is_null("end_at") && t.integer("end_at") <= now_ms)
      return refuse(http::kBadRequest, "该优惠券已过期，不能再发放");
    std::int64_t per_limit = t.integer("per_limit");
    auto members = recipients(tx, brand_id, request);
    if (!members) return refuse(members.error().code, members.error().msg);
    for (std::int64_t member_id : *members) {
      auto held =
          tx.query_one("SELECT COUNT(*) AS n FROM member_coupons WHERE coupon_id = ? AND member_id = ?",
                       {request.coupon_id, member_id});
      if (!held) return std::unexpected(held.error());
      // For example, per_limit 3, held 2 and count 5 give 1. With held 3 the result is 0, and the
      // member counts toward at_limit.
      std::int64_t can = std::min(request.count, per_limit - (*held)->integer("n"));
      if (can <= 0) {
        done.at_limit++;
        continue;
      }
      std::int64_t given = 0;
      for (; given < can; ++given) {
        auto copy = issue_coupon(tx, store_id, request.coupon_id, member_id, kSentFromBackOffice, now_ms,
                                 request.operator_id);
        // kSoldOut stops this member and, through the break below, every later member; the copies
        // already issued are kept.
        if (!copy && copy.error() == kSoldOut) break;
        if (!copy) return std::unexpected(copy.error());
      }
      if (given > 0) done.members++;
      done.copies += given;
      if (given < can) {
        done.sold_out = true;
        break;
      }
    }
    // A hand-out that issued nothing is refused, which rolls it back. The message names the
    // sold-out volume if that was the cause, otherwise the per-member limit.
    if (done.copies == 0)
      return refuse(http::kBadRequest, done.sold_out ? kSoldOut : "所选会员已达每人限领，未发放");
    return {};
  });
  if (refusal) return std::unexpected(*refusal);
  if (!booked) return http::internal_error(booked.error());
  return done;
}

std::string hand_out_message(const HandedOut& done) {
  std::string text = fmt::format("已向 {} 位会员发放 {} 张", done.members, done.copies);
  if (done.at_limit > 0) text += fmt::format("，{} 位会员已达每人限领", done.at_limit);
  if (done.sold_out) text += "，发行量已发完";
  return text;
}

}  // namespace tolvane::coupon
