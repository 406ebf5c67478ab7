// The store's product categories and units: plain arrays, saved by name.
#include <charconv>

#include <fmt/format.h>

#include "core/mobile.h"
#include "core/text_rules.h"
#include "modules/product/product_routes.h"
#include "modules/product/product_store.h"

namespace tolvane::product {

namespace {

using modules::Services;

// The category form's sort field may arrive as a number or as typed text.
std::expected<std::int64_t, http::ApiError> read_sort(const nlohmann::json& body) {
  // Missing, null or blank input gives 0. Text is trimmed and must parse completely: " 12 " gives
  // 12, while "12a" fails because from_chars stops early, "+5" fails because from_chars takes no
  // plus sign, and an out-of-range value fails through ec. A float such as 1.5 is rejected as
  // well.
  auto it = body.find("sort");
  if (it == body.end() || it->is_null()) return 0;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_string()) {
    std::string_view text = core::trim(it->get<std::string>());
    if (text.empty()) return 0;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size()) return value;
  }
  return http::bad_request("排序值应为整数");
}

// Table, label and length limit of one catalogue.
struct Catalog {
  // This is spliced into the SQL text by fmt::format rather than bound as a parameter, so it must
  // come only from the constants below.
  const char* table;
  const char* label;
  // Maximum name length, as counted by core::char_count after trimming.
  std::size_t limit;
};
// save_entry and destroy_entry tell the two catalogues apart by comparing addresses with
// &kCategories. Callers must therefore pass these objects themselves: a copy of kCategories would
// be handled as a unit.
constexpr Catalog kCategories{"product_categories", "分类", 20};
constexpr Catalog kUnits{"product_units", "单位", 10};

// A missing or null name ends up empty and gets the "please enter" message; any other non-string
// value gets the type error instead.
std::expected<std::string, http::ApiError> read_name(const nlohmann::json& body, const Catalog& catalog) {
  auto it = body.find("name");
  std::string name;
  if (it != body.end() && it->is_string())
    name = std::string(core::trim(it->get<std::string>()));
  else if (it != body.end() && !it->is_null())
    return http::bad_request("参数 name 格式错误，应为文本");
  if (name.empty()) return http::bad_request(fmt::format("请输入{}名称", catalog.label));
  if (core::char_count(name) > catalog.limit)
    return http::bad_request(fmt::format("{}名称最多 {} 个字", catalog.label, catalog.limit));
  return name;
}

// Refuses a second entry of one name in the store; `id` is the entry saved.
std::expected<void, http::ApiError> check_unique(Services& services, const Catalog& catalog,
                                                 std::int64_t store_id, const std::string& name,
                                                 std::int64_t id) {
  // The id <> ? condition leaves out the entry being saved, so renaming an entry to its own
  // current name does not clash with itself.
  auto clash = services.db.query_one(
      fmt::format("SELECT id FROM {} WHERE store_id = ? AND name = ? AND id <> ?", catalog.table),
      {store_id, name, id});
  if (!clash) return http::internal_error(clash.error());
  if (*clash) return http::bad_request(fmt::format("{}名称已存在", catalog.label));
  return {};
}

// Entries with the same sort value fall back to id order.
http::ApiResult category_list(Services& services, http::RequestContext& ctx) {
  auto rows =
      services.db.query("SELECT id, name, sort FROM product_categories WHERE store_id = ? ORDER BY sort, id",
                        {ctx.caller().store_id});
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& row : *rows)
    list.push_back({{"id", row.integer("id")}, {"name", row.text("name")}, {"sort", row.integer("sort")}});
  return list;
}

http::ApiResult unit_list(Services& services, http::RequestContext& ctx) {
  auto rows = services.db.query("SELECT id, name FROM product_units WHERE store_id = ? ORDER BY id",
                                {ctx.caller().store_id});
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& row : *rows) list.push_back({{"id", row.integer("id")}, {"name", row.text("name")}});
  return list;
}

// An id that is missing, 0 or negative creates a new entry. A positive id updates that entry, but
// only within the caller's store. Units never read a sort field and keep sort at 0.
http::ApiResult save_entry(Services& services, http::RequestContext& ctx, const Catalog& catalog) {
  http::Fields f = ctx.body();
  std::int64_t id = f.optional_integer("id").value_or(0);
  if (auto e = f.error()) return std::unexpected(*e);
  auto name = read_name(ctx.json(), catalog);
  if (!name) return std::unexpected(name.error());
  std::int64_t sort = 0;
  if (&catalog == &kCategories) {
    auto read = read_sort(ctx.json());
    if (!read) return std::unexpected(read.error());
    sort = *read;
  }
  std::int64_t store_id = ctx.caller().store_id;
  if (auto unique = check_unique(services, catalog, store_id, *name, id); !unique)
    return std::unexpected(unique.error());
  if (id <= 0) {
    auto created = &catalog == &kCategories ? insert_category(services.db, store_id, *name, sort)
                                            : insert_unit(services.db, store_id, *name);
    if (!created) return http::internal_error(created.error());
    return nlohmann::json{{"id", *created}};
  }
  // RETURNING id comes back empty when the id is not in the caller's store, which turns into a
  // not-found reply instead of a silent success.
  auto rows =
      &catalog == &kCategories
          ? services.db.query(
                "UPDATE product_categories SET name = ?, sort = ? WHERE id = ? AND store_id = ? RETURNING id",
                {*name, sort, id, store_id})
          : services.db.query("UPDATE product_units SET name = ? WHERE id = ? AND store_id = ? RETURNING id",
                              {*name, id, store_id});
  if (!rows) return http::internal_error(rows.error());
  if (rows->empty()) return http::not_found(fmt::format("{}不存在", catalog.label));
  return nlohmann::json{{"id", id}};
}

// The id is required here through f.integer, unlike in save_entry.
http::ApiResult destroy_entry(Services& services, http::RequestContext& ctx, const Catalog& catalog) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  std::int64_t store_id = ctx.caller().store_id;
  bool found = false;
  // The category release and the delete share one transaction, so they commit or fail together.
  // found is set from the DELETE's RETURNING rows inside the lambda and is read only after the
  // transaction returns.
  auto done = services.db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    if (&catalog == &kCategories) {
      // Its products stay, uncategorised (deleted ones too: they still
      // reference the row).
      auto released = tx.query(
          "UPDATE products SET category_id = NULL WHERE category_id = ? AND store_id = ?", {id, store_id});
      if (!released) return std::unexpected(released.error());
    }
    auto removed =
        tx.query(fmt::format("DELETE FROM {} WHERE id = ? AND store_id = ? RETURNING id", catalog.table),
                 {id, store_id});
    if (!removed) return std::unexpected(removed.error());
    found = !removed->empty();
    return {};
  });
  if (!done) return http::internal_error(done.error());
  if (!found) return http::not_found(fmt::format("{}不存在", catalog.label));
  // On success the reply data is JSON null rather than an object.
  return nullptr;
}

}  // namespace

// Each handler captures services by reference, so the Services object must outlive the router.
void register_catalog_routes(http::Router& router, Services& services) {
  // Lists feed the counter and the product form; changing them needs the key.
  auto bind = [&services](auto handler) {
    return [&services, handler](http::RequestContext& ctx) { return handler(services, ctx); };
  };
  // All four write routes, the unit routes included, need the same "product:category" permission.
  auto route = [&](const char* path, auto handler) {
    router.post(path, http::Permission{"product:category"}, bind(handler));
  };
  router.post("/api/store/product/category/list", http::Access::kSignedIn, bind(category_list));
  router.post("/api/store/product/unit/list", http::Access::kSignedIn, bind(unit_list));
  route("/api/store/product/category/form",
        [](Services& s, http::RequestContext& ctx) { return save_entry(s, ctx, kCategories); });
  route("/api/store/product/unit/form",
        [](Services& s, http::RequestContext& ctx) { return save_entry(s, ctx, kUnits); });
  route("/api/store/product/category/destroy",
        [](Services& s, http::RequestContext& ctx) { return destroy_entry(s, ctx, kCategories); });
  route("/api/store/product/unit/destroy",
        [](Services& s, http::RequestContext& ctx) { return destroy_entry(s, ctx, kUnits); });
}

}  // namespace tolvane::product

namespace tolvane::modules {

// Product routes are registered first, then the catalogue routes.
void register_product(http::Router& router, Services& services) {
  product::register_product_routes(router, services);
  product::register_catalog_routes(router, services);
}

}  // namespace tolvane::modules
