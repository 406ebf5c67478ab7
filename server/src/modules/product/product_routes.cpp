// Products of the caller's store: list with its filters, detail, save and
// delete. Deleted products stay in the table for the records naming them.
#include "modules/product/product_routes.h"
#include "db/list_total.h"
#include "db/substring_search.h"
#include "db/transact.h"
#include "http/paging.h"
#include "modules/module.h"
#include "modules/product/product_store.h"

#include "core/clock.h"
#include "core/mobile.h"

namespace tolvane::product {

namespace {

using modules::Services;

// Shared by detail, form and destroy as the answer when the product is absent, belongs to another
// store or is soft-deleted.
constexpr const char* kProductMissing = "产品不存在";

// Builds the WHERE clause piece by piece and appends each bound value to `params` in the same
// order as its placeholder, so any new filter must add both together.
http::ApiResult product_list(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  http::Paging paging = http::read_paging(f, 20);
  std::string words(core::trim(f.optional_text("words")));
  // The card redemption screen sends its search text as `name`.
  if (words.empty()) words = std::string(core::trim(f.optional_text("name")));
  // A category_id of 0 (also the default) means no category filter, -1 means only products without
  // a category, and any positive value means that one category.
  std::int64_t category_id = f.optional_integer("category_id").value_or(0);
  std::int64_t type = f.optional_integer("type").value_or(0);
  std::int64_t integral_switch = f.optional_integer("integral_switch").value_or(0);
  // Field reads record their errors instead of stopping, so one check after all the reads reports
  // the first bad field.
  if (auto e = f.error()) return std::unexpected(*e);

  std::string where = "WHERE p.store_id = ? AND p.deleted_at IS NULL";
  db::Params params{ctx.caller().store_id};
  if (!words.empty()) {
    where += " AND (p.name LIKE ? ESCAPE '\\' OR p.bar_code LIKE ? ESCAPE '\\')";
    // The same value is bound twice because the clause has two placeholders, one for the name and
    // one for the bar code.
    params.emplace_back(db::like_contains(words));
    params.emplace_back(db::like_contains(words));
  }
  if (category_id == -1) {
    where += " AND p.category_id IS NULL";
  } else if (category_id > 0) {
    where += " AND p.category_id = ?";
    params.emplace_back(category_id);
  }
  // Any other type, including the default 0, lists products of every type.
  if (type == 1 || type == 2) {
    where += " AND p.type = ?";
    params.emplace_back(type);
  }
  if (integral_switch == 1) where += " AND p.integral_switch = 1";

  // A large catalogue is counted only up to the bound; the pager shows "more than".
  auto total = db::bounded_total(services.db, "SELECT p.id FROM products p " + where, params);
  if (!total) return http::internal_error(total.error());
  // Appended in the order of "LIMIT ? OFFSET ?"; for example, page 3 with size 20 binds 20, then
  // whatever paging.offset() yields for that page.
  params.emplace_back(paging.size);
  params.emplace_back(paging.offset());
  auto rows =
      services.db.query(std::string(kProductSelect) + where + " ORDER BY p.id DESC LIMIT ? OFFSET ?", params);
  if (!rows) return http::internal_error(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& row : *rows) list.push_back(product_json(row));
  return nlohmann::json{{"list", std::move(list)},
                        {"total", total->total},
                        {"total_more", total->more},
                        {"page", paging.page},
                        {"perPage", paging.size}};
}

// Returns an error only for a database failure. The inner optional is empty when no live product
// with this id belongs to the store.
std::expected<std::optional<db::Row>, http::ApiError> find_product(Services& services, std::int64_t store_id,
                                                                   std::int64_t id) {
  auto row = services.db.query_one(
      std::string(kProductSelect) + "WHERE p.id = ? AND p.store_id = ? AND p.deleted_at IS NULL",
      {id, store_id});
  if (!row) return http::internal_error(row.error());
  return std::move(*row);
}

http::ApiResult product_detail(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  auto found = find_product(services, ctx.caller().store_id, id);
  if (!found) return std::unexpected(found.error());
  const std::optional<db::Row>& product = *found;
  if (!product) return http::not_found(kProductMissing);
  return product_json(*product);
}

// Saves both new and existing products. An existing record is loaded first so that apply_request
// overrides only the fields the body carries.
http::ApiResult product_form(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::optional<std::int64_t> id = f.optional_integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  // An id of 0 or below, as sent by a new-product form, is treated like no id, so the save
  // inserts.
  if (id && *id <= 0) id.reset();
  std::int64_t store_id = ctx.caller().store_id;
  ProductRecord record;
  if (id) {
    auto found = find_product(services, store_id, *id);
    if (!found) return std::unexpected(found.error());
    const std::optional<db::Row>& product = *found;
    if (!product) return http::not_found(kProductMissing);
    record = record_from_row(*product);
  }
  if (auto applied = apply_request(record, ctx.json()); !applied) return std::unexpected(applied.error());
  // Checked against the caller's store, so a product cannot point at another store's category.
  if (record.category_id) {
    auto category = services.db.query_one("SELECT id FROM product_categories WHERE id = ? AND store_id = ?",
                                          {*record.category_id, store_id});
    if (!category) return http::internal_error(category.error());
    if (!*category) return http::bad_request("产品分类不存在");
  }
  core::MovementSource from{
      .store_id = store_id, .operator_id = ctx.caller().user_id, .at_ms = core::now_ms()};
  // The product write and its stock movement run through db::transact, which hands save_product
  // its connection as `tx`.
  auto saved =
      db::transact(services.db, [&](db::Database& tx) { return save_product(tx, from, id, record); });
  if (!saved) return http::refused(saved.error());
  return nlohmann::json{{"id", *saved}};
}

// Soft-deletes the product by setting deleted_at. RETURNING id shows whether a live row matched,
// so a second delete of the same id answers not found.
http::ApiResult product_destroy(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::int64_t id = f.integer("id");
  if (auto e = f.error()) return std::unexpected(*e);
  auto rows = services.db.query(
      "UPDATE products SET deleted_at = ? WHERE id = ? AND store_id = ? AND deleted_at IS NULL RETURNING id",
      {core::now_ms(), id, ctx.caller().store_id});
  if (!rows) return http::internal_error(rows.error());
  if (rows->empty()) return http::not_found(kProductMissing);
  return nullptr;
}

}  // namespace

// `bind` turns each plain handler into a closure that holds `services` by reference, so `services`
// must outlive the router.
void register_product_routes(http::Router& router, Services& services) {
  auto bind = [&services](http::ApiResult (*handler)(Services&, http::RequestContext&)) {
    return [&services, handler](http::RequestContext& ctx) { return handler(services, ctx); };
  };
  // The counter reads products, so reading stays open to every signed-in user.
  router.post("/api/store/product/list", http::Access::kSignedIn, bind(product_list));
  router.post("/api/store/product/detail", http::Access::kSignedIn, bind(product_detail));
  // Saving and deleting both require the product:form permission, while listing and detail only
  // require a signed-in user.
  router.post("/api/store/product/form", http::Permission{"product:form"}, bind(product_form));
  router.post("/api/store/product/destroy", http::Permission{"product:form"}, bind(product_destroy));
}

}  // namespace tolvane::product
