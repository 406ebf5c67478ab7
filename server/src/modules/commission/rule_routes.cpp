// The "业绩提成" settings: items per kind with their configured state, the
// rules of an item per position, and the designated-reward switch.
#include "core/mobile.h"
#include "core/money.h"
#include "db/substring_search.h"
#include "http/paging.h"
#include "modules/commission/commission_items.h"
#include "modules/commission/commission_routes.h"
#include "modules/commission/commission_rules.h"

namespace tolvane::commission {

namespace {

constexpr const char* kItemMissing = "项目不存在";

// Answers the ids of this kind's items that have at least one rule in the caller's store,
// ascending and without duplicates, as a plain JSON array.
http::ApiResult configured(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t kind = f.integer("type");
  // Errors collected while reading the fields are returned before the kind is range-checked.
  if (auto e = f.error()) return std::unexpected(*e);
  if (auto k = check_kind(kind); !k) return std::unexpected(k.error());
  auto rows = services.db.query(
      "SELECT DISTINCT configurable_id FROM commission_rules WHERE store_id = ? AND configurable_type = ? "
      "ORDER BY configurable_id",
      {ctx.caller().store_id, kind});
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json ids = nlohmann::json::array();
  for (const db::Row& r : *rows) ids.push_back(r.integer("configurable_id"));
  return ids;
}

// Pages through the items of one kind that rules can be set for, optionally filtered by a name
// substring, and answers the page as list plus total. The default page size is 10.
http::ApiResult configurable(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t kind = f.integer("type");
  http::Paging paging = http::read_paging(f, 10);
  std::string words(core::trim(f.optional_text("words")));
  if (auto e = f.error()) return std::unexpected(*e);
  if (auto k = check_kind(kind); !k) return std::unexpected(k.error());
  // The quick-amount kind always answers with its single pseudo-item and a total of 1, ignoring
  // paging and words.
  if (kind == kQuickAmount) {
    return nlohmann::json{{"list", {{{"id", kQuickAmountItem}, {"name", kQuickAmountName}, {"price", "-"}}}},
                          {"total", 1}};
  }
  std::string from = kind == kCardTemplate
                         ? " FROM card_templates WHERE store_id = ? AND deleted_at IS NULL"
                         : " FROM products WHERE store_id = ? AND type = ? AND deleted_at IS NULL";
  db::Params params{ctx.caller().store_id};
  // Parameters follow the placeholders: the store, then the type for products only, then the name
  // pattern, then limit and offset.
  if (kind != kCardTemplate) params.emplace_back(kind);
  if (!words.empty()) {
    // The pattern is bound through db::like_contains, with backslash declared as the LIKE escape
    // character.
    from += " AND name LIKE ? ESCAPE '\\'";
    params.emplace_back(db::like_contains(words));
  }
  // The count reuses the filtered FROM clause and its params before limit and offset are appended,
  // so total counts every match rather than just the page.
  auto total = services.db.query_one("SELECT COUNT(*) AS n" + from, params);
  if (!total) return http::internal_error(total.error());
  params.emplace_back(paging.size);
  params.emplace_back(paging.offset());
  // In the order of each kind's own list: goods and services newest first,
  // so an item just added is on the first page; card templates by their sort.
  const char* order = kind == kCardTemplate ? " ORDER BY sort, id" : " ORDER BY id DESC";
  auto rows = services.db.query("SELECT id, name, price" + from + order + " LIMIT ? OFFSET ?", params);
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& r : *rows)
    list.push_back({{"id", r.integer("id")},
                    {"name", r.text("name")},
                    {"price", core::format_yuan(r.integer("price"))}});
  // Prices leave as formatted yuan text; total comes from the unpaged count.
  return nlohmann::json{{"list", std::move(list)}, {"total", (*total)->integer("n")}};
}

// The kind and id of the item that a rules request targets.
struct ItemRef {
  std::int64_t kind = 0;
  std::int64_t id = 0;
};

// Reads configurable_type and configurable_id from the body and answers not found unless
// item_exists finds the item live in the caller's store. detail and save both start here, so they
// act only on such items.
std::expected<ItemRef, http::ApiError> read_item(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  ItemRef item{f.integer("configurable_type"), f.integer("configurable_id")};
  if (auto e = f.error()) return std::unexpected(*e);
  if (auto k = check_kind(item.kind); !k) return std::unexpected(k.error());
  auto exists = item_exists(services.db, ctx.caller().store_id, item.kind, item.id);
  if (!exists) return http::internal_error(exists.error());
  if (!*exists) return http::not_found(kItemMissing);
  return item;
}

// Lists the item's rules in the order the jobs query returns the store's live positions; positions
// without a rule are left out.
http::ApiResult detail(modules::Services& services, http::RequestContext& ctx) {
  auto item = read_item(services, ctx);
  if (!item) return std::unexpected(item.error());
  std::int64_t store_id = ctx.caller().store_id;
  auto rules = rules_of_item(services.db, store_id, item->kind, item->id);
  if (!rules) return http::internal_error(rules.error());
  auto jobs =
      services.db.query("SELECT id, name FROM jobs WHERE store_id = ? AND deleted_at IS NULL", {store_id});
  if (!jobs) return http::internal_error(jobs.error());
  nlohmann::json configs = nlohmann::json::array();
  // Rules of deleted positions stay stored but are not offered.
  for (const db::Row& job : *jobs) {
    auto it = rules->find(job.integer("id"));
    if (it != rules->end()) configs.push_back(rule_json(it->second, item->kind, item->id, job.text("name")));
  }
  return nlohmann::json{{"configs", std::move(configs)}};
}

// The whole form is validated before the transaction opens, so an invalid config leaves the stored
// rules untouched.
http::ApiResult save(modules::Services& services, http::RequestContext& ctx) {
  auto item = read_item(services, ctx);
  if (!item) return std::unexpected(item.error());
  std::int64_t store_id = ctx.caller().store_id;
  auto rules =
      read_rules(services.db, store_id, item->kind, ctx.json().value("configs", nlohmann::json::array()));
  if (!rules) return std::unexpected(rules.error());
  auto done = services.db.transaction(
      [&](db::Database& tx) { return replace_rules(tx, store_id, item->kind, item->id, *rules); });
  if (!done) return http::internal_error(done.error());
  // Success answers JSON null.
  return nullptr;
}

http::ApiResult appoint_detail(modules::Services& services, http::RequestContext& ctx) {
  auto enabled = reward_enabled(services.db, ctx.caller().store_id);
  if (!enabled) return http::internal_error(enabled.error());
  return nlohmann::json{{"enabled", *enabled}};
}

// Upserts the store's single settings row; an absent enabled flag turns the reward off.
http::ApiResult appoint_form(modules::Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  bool enabled = f.flag("enabled", false);
  if (auto e = f.error()) return std::unexpected(*e);
  auto set = services.db.query(
      "INSERT INTO commission_settings (store_id, appoint_enabled) VALUES (?, ?) "
      "ON CONFLICT (store_id) DO UPDATE SET appoint_enabled = excluded.appoint_enabled",
      {ctx.caller().store_id, std::int64_t{enabled ? 1 : 0}});
  if (!set) return http::internal_error(set.error());
  return nullptr;
}

}  // namespace

void register_rule_routes(http::Router& router, modules::Services& services) {
  // Every rule route except appointDetail needs the setting:commission permission.
  const http::Permission rules_key{"setting:commission"};
  router.post("/api/store/commission/configured", rules_key,
              [&services](http::RequestContext& ctx) { return configured(services, ctx); });
  router.post("/api/store/commission/configurable", rules_key,
              [&services](http::RequestContext& ctx) { return configurable(services, ctx); });
  router.post("/api/store/commission/detail", rules_key,
              [&services](http::RequestContext& ctx) { return detail(services, ctx); });
  router.post("/api/store/commission/form", rules_key,
              [&services](http::RequestContext& ctx) { return save(services, ctx); });
  router.post("/api/store/commission/appointForm", rules_key,
              [&services](http::RequestContext& ctx) { return appoint_form(services, ctx); });
  // Every counter asks whether to offer "指定".
  router.post("/api/store/commission/appointDetail", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return appoint_detail(services, ctx); });
}

}  // namespace tolvane::commission
