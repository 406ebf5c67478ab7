/*
 * Turns a card-template form into a checked CardTemplate, stores it and loads it back.
 * read_card_template reads the plain fields, then read_items for the service list and
 * read_stored_value for stored-value money and grade. Products are checked against the store and
 * grades against the brand. Each check returns the first failure as an ApiError, so a form is
 * either accepted whole or refused on one message. insert_card_template writes the row and items
 * with their list position as sort, and load_card_template reads them back in that order.
 */
#include "modules/card/card_template.h"

#include <set>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/mobile.h"
#include "core/text_rules.h"
#include "http/fields.h"
#include "http/money_field.h"

namespace tolvane::card {

namespace {

// Uses and days beyond these are typing slips, not offers.
constexpr std::int64_t kMaxUses = 99999;
constexpr std::int64_t kMaxDays = 36500;

// Stored-value cards carry no items and get an empty list; every other kind needs at least one
// entry. Each entry must name a live product of this store, at most once. On a time card an entry
// may be unlimited, which stores number 0; any other entry is forced to counted with 1 to 99999
// uses. On a shared-count card the number is what one use of the service takes off the shared
// count.
std::expected<std::vector<TemplateItem>, http::ApiError> read_items(db::Database& db,
                                                                    const nlohmann::json& body, int kind,
                                                                    std::int64_t store_id) {
  std::vector<TemplateItem> items;
  if (kind == kStoredValue) return items;
  // A missing products key reads as an empty array and reaches the empty-list refusal after the
  // loop; a present non-array value is refused here.
  const nlohmann::json& list = body.value("products", nlohmann::json::array());
  if (!list.is_array()) return http::bad_request("参数 products 格式错误，应为列表");
  std::set<std::int64_t> seen;
  for (const nlohmann::json& entry : list) {
    if (!entry.is_object()) return http::bad_request("参数 products 格式错误，应为列表");
    http::Fields f(entry);
    TemplateItem item;
    item.product_id = f.integer("product_id");
    item.number = f.optional_integer("number").value_or(0);
    item.number_type = static_cast<int>(f.optional_integer("number_type").value_or(kCounted));
    // Fields errors are checked once after all three reads, so a missing product_id is reported
    // before the entry's other rules.
    if (auto e = f.error()) return std::unexpected(*e);
    // set::insert reports a repeat, so product 7 listed twice refuses on its second entry.
    if (!seen.insert(item.product_id).second) return http::bad_request("卡项内容不能重复");
    // Unlimited is honoured only on time cards; elsewhere a number_type of 2 is overwritten to
    // counted and then needs a real number.
    if (kind == kTime && item.number_type == kUnlimited) {
      item.number = 0;
    } else {
      item.number_type = kCounted;
      if (item.number < 1) return http::bad_request("卡项内容的次数至少为 1");
      if (item.number > kMaxUses) return http::bad_request("卡项内容的次数不能超过 99999");
    }
    auto product =
        db.query_one("SELECT name FROM products WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                     {item.product_id, store_id});
    if (!product) return http::internal_error(product.error());
    if (!*product) return http::bad_request("所选卡项内容不存在");
    item.name = (*product)->text("name");
    items.push_back(std::move(item));
  }
  if (items.empty()) return http::bad_request("请选择卡项内容");
  return items;
}

// Fills card in place and returns on the first failure; card is then discarded by
// read_card_template. The charge must be present and above zero, and an absent gift counts as 0.
std::expected<void, http::ApiError> read_stored_value(db::Database& db, const nlohmann::json& body,
                                                      std::int64_t brand_id, CardTemplate& card) {
  auto charge = http::read_money(body, "charge_money", "储值金额");
  if (!charge) return std::unexpected(charge.error());
  // read_money gives an optional inside the expected: an absent field is nullopt and refused here,
  // as is a zero or negative amount.
  if (!*charge || **charge <= 0) return http::bad_request("请输入储值金额");
  auto gift = http::read_money(body, "gift_money", "赠送金额");
  if (!gift) return std::unexpected(gift.error());
  card.charge_money = **charge;
  card.gift_money = gift->value_or(0);
  http::Fields f(body);
  std::optional<std::int64_t> grade = f.optional_integer("grade_id");
  if (auto e = f.error()) return std::unexpected(*e);
  // A grade_id of 0 or below means no grade rather than a refusal; a positive id must be a live
  // grade of this brand.
  if (grade && *grade > 0) {
    auto found =
        db.query_one("SELECT id FROM member_grade WHERE id = ? AND brand_id = ? AND deleted_at IS NULL",
                     {*grade, brand_id});
    if (!found) return http::internal_error(found.error());
    if (!*found) return http::bad_request("会员等级不存在");
    card.grade_id = grade;
  }
  return {};
}

}  // namespace

// Unknown kinds give an empty string.
const char* kind_name(std::int64_t kind) {
  switch (kind) {
    case kCount: return "次卡";
    case kSharedCount: return "通卡";
    case kStoredValue: return "储值卡";
    case kTime: return "时长卡";
    default: return "";
  }
}

// Checks plain fields first, then items, stored-value data, price and validity. Values that do not
// apply are reset: products_count stays only on shared-count cards, valid_days only with days
// validity.
std::expected<CardTemplate, http::ApiError> read_card_template(db::Database& db, const nlohmann::json& body,
                                                               std::int64_t store_id, std::int64_t brand_id) {
  http::Fields f(body);
  CardTemplate card;
  card.type = static_cast<int>(f.optional_integer("type").value_or(0));
  card.name = std::string(core::trim(f.optional_text("name")));
  card.remark = std::string(core::trim(f.optional_text("remark")));
  card.products_count = f.optional_integer("products_count").value_or(0);
  card.valid_type = static_cast<int>(f.optional_integer("valid_type").value_or(kValidForever));
  card.valid_days = f.optional_integer("valid_days").value_or(0);
  card.sort = f.optional_integer("sort").value_or(0);
  if (auto e = f.error()) return std::unexpected(*e);
  // An absent type defaults to 0, below kCount, and is refused; the range check relies on the
  // kinds numbered 1 to 4 with no gaps.
  if (card.type < kCount || card.type > kTime) return http::bad_request("请选择卡项类型");
  if (card.name.empty()) return http::bad_request("请输入卡项名称");
  if (core::char_count(card.name) > 50) return http::bad_request("卡项名称最多 50 个字");
  if (core::char_count(card.remark) > 180) return http::bad_request("备注最多 180 个字");
  if (card.sort < 0 || card.sort > 999999) return http::bad_request("排序应为 0 到 999999 的整数");
  if (card.type == kSharedCount) {
    if (card.products_count < 1) return http::bad_request("请输入包含项目的总次数");
    if (card.products_count > kMaxUses) return http::bad_request("总次数不能超过 99999");
  } else {
    card.products_count = 0;
  }
  auto items = read_items(db, body, card.type, store_id);
  if (!items) return std::unexpected(items.error());
  card.items = std::move(*items);
  if (card.type == kStoredValue) {
    if (auto r = read_stored_value(db, body, brand_id, card); !r) return std::unexpected(r.error());
  }
  auto price = http::read_money(body, "price", "售价");
  if (!price) return std::unexpected(price.error());
  // Only an absent price is refused here.
  if (!*price) return http::bad_request("请输入售价");
  card.price = **price;
  // A time card runs from the day it is opened, so it always has its days.
  if (card.type == kTime) card.valid_type = kValidDays;
  if (card.valid_type != kValidForever && card.valid_type != kValidDays)
    return http::bad_request("请选择有效期");
  // Example: valid_type 2 with valid_days 0 is refused, while valid_type 1 with valid_days 30
  // stores 0 days.
  if (card.valid_type == kValidDays) {
    if (card.valid_days < 1) return http::bad_request("请输入有效天数");
    if (card.valid_days > kMaxDays) return http::bad_request("有效天数不能超过 36500 天");
  } else {
    card.valid_days = 0;
  }
  return card;
}

// Returns the new template id, written by the lambda; any query error returned from the lambda
// comes back as done's error.
std::expected<std::int64_t, std::string> insert_card_template(db::Database& db, std::int64_t store_id,
                                                              const CardTemplate& card) {
  std::int64_t id = 0;
  auto done = db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    auto rows = tx.query(
        "INSERT INTO card_templates (store_id, type, name, products_count, charge_money, gift_money, "
        "grade_id, "
        "price, valid_type, valid_days, remark, sort, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?) "
        "RETURNING id",
        {store_id, std::int64_t{card.type}, card.name, card.products_count, card.charge_money,
         card.gift_money, card.grade_id ? db::Value{*card.grade_id} : db::Value{}, card.price,
         std::int64_t{card.valid_type}, card.valid_days, card.remark, card.sort, core::now_ms()});
    if (!rows) return std::unexpected(rows.error());
    id = rows->front().integer("id");
    std::int64_t sort = 0;
    // sort counts from 0 in the form's order of items, which load_card_template restores through
    // ORDER BY i.sort.
    for (const TemplateItem& item : card.items) {
      auto r = tx.query(
          "INSERT INTO card_template_items (card_id, product_id, number, number_type, sort) VALUES (?, ?, ?, "
          "?, ?)",
          {id, item.product_id, item.number, std::int64_t{item.number_type}, sort++});
      if (!r) return std::unexpected(r.error());
    }
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return id;
}

// Returns a template only when it belongs to store_id and is not deleted; any other id gives an
// empty optional.
std::expected<std::optional<CardTemplate>, std::string> load_card_template(db::Database& db,
                                                                           std::int64_t store_id,
                                                                           std::int64_t id) {
  auto row = db.query_one("SELECT * FROM card_templates WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                          {id, store_id});
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<CardTemplate>{};
  const db::Row& t = **row;
  CardTemplate card;
  card.id = id;
  card.type = static_cast<int>(t.integer("type"));
  card.name = t.text("name");
  card.products_count = t.integer("products_count");
  card.charge_money = t.integer("charge_money");
  card.gift_money = t.integer("gift_money");
  if (!t.is_null("grade_id")) card.grade_id = t.integer("grade_id");
  card.price = t.integer("price");
  card.valid_type = static_cast<int>(t.integer("valid_type"));
  card.valid_days = t.integer("valid_days");
  card.remark = t.text("remark");
  card.sort = t.integer("sort");
  // The products join has no deleted_at filter, so items of a deleted product still load under its
  // current name.
  auto items = db.query(
      "SELECT i.product_id, p.name, i.number, i.number_type FROM card_template_items i "
      "JOIN products p ON p.id = i.product_id WHERE i.card_id = ? ORDER BY i.sort",
      {id});
  if (!items) return std::unexpected(items.error());
  for (const db::Row& i : *items)
    card.items.push_back({i.integer("product_id"), i.text("name"), i.integer("number"),
                          static_cast<int>(i.integer("number_type"))});
  return std::optional<CardTemplate>{std::move(card)};
}

}  // namespace tolvane::card
