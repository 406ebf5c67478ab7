// The store's card templates: list by kind, create, delete. Held cards and
// card sales live in card_ledger and card_sale.
#include <map>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/mobile.h"
#include "core/money.h"
#include "db/substring_search.h"
#include "http/paging.h"
#include "modules/card/card_template.h"
#include "modules/module.h"

namespace tolvane::modules {

namespace {

// The refusal the delete route gives when the template is absent, already deleted or belongs to
// another store.
constexpr const char* kCardMissing = "卡项不存在";

// The covered services of the listed templates, by template id.
std::expected<std::map<std::int64_t, nlohmann::json>, std::string> items_of(db::Database& db,
                                                                            const db::Rows& rows) {
  // Every listed id is seeded with an empty array, so a template with no covered services still
  // maps to [] when card_list looks it up.
  std::map<std::int64_t, nlohmann::json> items;
  if (rows.empty()) return items;
  std::string marks;
  db::Params ids;
  for (const db::Row& row : rows) {
    // One placeholder per row: three templates give "?, ?, ?".
    marks += marks.empty() ? "?" : ", ?";
    ids.emplace_back(row.integer("id"));
    items[row.integer("id")] = nlohmann::json::array();
  }
  // Sorted by template and then by sort, so each template's array keeps its configured order.
  auto found = db.query(
      "SELECT i.card_id, i.product_id, p.name, i.number, i.number_type FROM card_template_items i "
      "JOIN products p ON p.id = i.product_id WHERE i.card_id IN (" +
          marks + ") ORDER BY i.card_id, i.sort",
      ids);
  if (!found) return std::unexpected(found.error());
  // Both id and product_id carry the product's id.
  for (const db::Row& i : *found)
    items[i.integer("card_id")].push_back({{"id", i.integer("product_id")},
                                           {"product_id", i.integer("product_id")},
                                           {"name", i.text("name")},
                                           {"number", i.integer("number")},
                                           {"number_type", i.integer("number_type")}});
  return items;
}

http::ApiResult card_list(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  // Twenty rows per page unless the body asks otherwise.
  http::Paging paging = http::read_paging(f, 20);
  std::int64_t type = f.optional_integer("type").value_or(0);
  std::string words(core::trim(f.optional_text("keywords")));
  // Field errors are gathered while the fields are read, and the first one is answered here,
  // before any query runs.
  if (auto e = f.error()) return std::unexpected(*e);
  std::string where = " FROM card_templates t WHERE t.store_id = ? AND t.deleted_at IS NULL";
  db::Params params{ctx.caller().store_id};
  // Only a type within kCount..kTime filters the list; 0, the default, or any other value lists
  // every kind.
  if (type >= card::kCount && type <= card::kTime) {
    where += " AND t.type = ?";
    params.emplace_back(type);
  }
  if (!words.empty()) {
    where += " AND t.name LIKE ? ESCAPE '\\'";
    params.emplace_back(db::like_contains(words));
  }
  // Counted before the page's LIMIT and OFFSET values are appended, so the count binds only the
  // filter values and reports the whole match.
  auto total = services.db.query_one("SELECT COUNT(*) AS n" + where, params);
  if (!total) return http::internal_error(total.error());
  params.emplace_back(paging.size);
  params.emplace_back(paging.offset());
  // sales_count counts the template's held cards with status 0.
  auto rows = services.db.query(
      "SELECT t.*, (SELECT COUNT(*) FROM held_cards c WHERE c.card_id = t.id AND c.status = 0) AS "
      "sales_count" +
          where + " ORDER BY t.sort, t.id LIMIT ? OFFSET ?",
      params);
  if (!rows) return http::internal_error(rows.error());
  // One extra query fetches the services of every template on the page, rather than one query per
  // template.
  auto items = items_of(services.db, *rows);
  if (!items) return http::internal_error(items.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& t : *rows) {
    std::int64_t id = t.integer("id");
    // Money columns are integers formatted by format_yuan. total_money adds charge and gift before
    // formatting, and a NULL grade_id becomes JSON null.
    list.push_back(
        {{"id", id},
         {"type", t.integer("type")},
         {"type_name", card::kind_name(t.integer("type"))},
         {"name", t.text("name")},
         {"products", (*items)[id]},
         {"products_count", t.integer("products_count")},
         {"charge_money", core::format_yuan(t.integer("charge_money"))},
         {"gift_money", core::format_yuan(t.integer("gift_money"))},
         {"total_money", core::format_yuan(t.integer("charge_money") + t.integer("gift_money"))},
         {"grade_id", t.is_null("grade_id") ? nlohmann::json() : nlohmann::json(t.integer("grade_id"))},
         {"price", core::format_yuan(t.integer("price"))},
         {"valid_type", t.integer("valid_type")},
         {"valid_days", t.integer("valid_days")},
         {"remark", t.text("remark")},
         {"sort", t.integer("sort")},
         {"sales_count", t.integer("sales_count")},
         {"created_at", core::format_time(t.integer("created_at"))}});
  }
  return nlohmann::json{{"list", std::move(list)}, {"total", (*total)->integer("n")}};
}

// Creates only: an id above zero is refused, and an absent or non-positive id makes a new
// template.
http::ApiResult card_form(Services& services, http::RequestContext& ctx) {
  const http::Caller& caller = ctx.caller();
  http::Fields f = ctx.body();
  std::optional<std::int64_t> id = f.optional_integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  // Cards already sold copy the template at the sale; changing it later
  // would make the list say one thing and the held cards another.
  if (id && *id > 0) return http::bad_request("卡项创建后不能修改");
  // read_card_template checks the body against the caller's store and brand, and answers with its
  // own refusal when the body fails.
  auto card = card::read_card_template(services.db, ctx.json(), caller.store_id, caller.brand_id);
  if (!card) return std::unexpected(card.error());
  auto created = card::insert_card_template(services.db, caller.store_id, *card);
  if (!created) return http::internal_error(created.error());
  return nlohmann::json{{"id", *created}};
}

http::ApiResult card_destroy(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  // The transaction body can fail only with a storage error, so a business refusal is kept here
  // and answered after the transaction ends.
  std::optional<http::ApiError> refusal;
  auto done = services.db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    auto found =
        tx.query_one("SELECT id FROM card_templates WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                     {id, ctx.caller().store_id});
    if (!found) return std::unexpected(found.error());
    // The template is absent, deleted or another store's; the transaction ends having written
    // nothing.
    if (!*found) {
      refusal = http::ApiError{http::kNotFound, kCardMissing};
      return {};
    }
    // Refunded sales count too: their orders still name the template.
    auto sold = tx.query_one("SELECT COUNT(*) AS n FROM held_cards WHERE card_id = ?", {id});
    if (!sold) return std::unexpected(sold.error());
    if (std::int64_t n = (*sold)->integer("n"); n > 0) {
      refusal = http::ApiError{http::kBadRequest, fmt::format("该卡项已售出 {} 张，不能删除", n)};
      return {};
    }
    // A soft delete: the row stays for the orders that name it, and the deleted_at filters hide it
    // from the list and from a second delete. The store check ran earlier in this same
    // transaction, so updating by id alone touches only the caller's template.
    auto r = tx.query("UPDATE card_templates SET deleted_at = ? WHERE id = ?", {core::now_ms(), id});
    if (!r) return std::unexpected(r.error());
    return {};
  });
  // A storage failure is answered before any recorded refusal.
  if (!done) return http::internal_error(done.error());
  if (refusal) return std::unexpected(*refusal);
  return nlohmann::json();
}

}  // namespace

// Every card route is a signed-in POST. services is captured by reference, so it must outlive the
// router's handlers.
void register_card(http::Router& router, Services& services) {
  auto route = [&](const char* path, http::ApiResult (*handler)(Services&, http::RequestContext&)) {
    router.post(path, http::Access::kSignedIn,
                [&services, handler](http::RequestContext& ctx) { return handler(services, ctx); });
  };
  route("/api/store/card/list", card_list);
  route("/api/store/card/form", card_form);
  route("/api/store/card/destroy", card_destroy);
}

}  // namespace tolvane::modules
