/*
 * Writes product, category and unit rows and answers each row's id from RETURNING. save_product
 * writes the product's fields through write_product and then passes the form's stock to set_stock.
 * The stock column is never written by the INSERT or UPDATE here, so it changes only together with
 * a ledger movement. Both steps use the caller's `tx`.
 */
#include "modules/product/product_store.h"

#include "core/clock.h"
#include "modules/product/stock_ledger.h"

namespace tolvane::product {

namespace {

// Turns a RETURNING query into its id. An empty result becomes the error "no row", for example an
// UPDATE whose id is another store's or soft-deleted.
std::expected<std::int64_t, std::string> returned_id(std::expected<db::Rows, std::string> rows) {
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::unexpected(std::string("no row"));
  return rows->front().integer("id");
}

std::expected<std::int64_t, std::string> write_product(db::Database& db, std::int64_t store_id,
                                                       std::optional<std::int64_t> id, const ProductRecord& r,
                                                       std::int64_t now) {
  // These twenty values follow the column order of both statements. UPDATE then appends id and
  // store_id for its WHERE, and INSERT appends created_at and store_id, giving its 22
  // placeholders.
  db::Params params{r.type,
                    r.name,
                    r.bar_code,
                    db::nullable(r.category_id),
                    r.images.dump(),
                    db::nullable(r.price),
                    db::nullable(r.member_price),
                    db::nullable(r.cost_price),
                    db::nullable(r.original_price),
                    r.stock_warn,
                    r.online,
                    r.integral_switch,
                    r.integral,
                    r.cover,
                    r.description,
                    r.subtitle,
                    r.unit,
                    r.remark,
                    r.content,
                    now};
  if (id) {
    params.emplace_back(*id);
    params.emplace_back(store_id);
    return returned_id(db.query(
        "UPDATE products SET type = ?, name = ?, bar_code = ?, category_id = ?, images = ?, price = ?, "
        "member_price = ?, cost_price = ?, original_price = ?, stock_warn = ?, online = ?, "
        "integral_switch = ?, integral = ?, cover = ?, description = ?, subtitle = ?, unit = ?, remark = ?, "
        "content = ?, updated_at = ? WHERE id = ? AND store_id = ? AND deleted_at IS NULL RETURNING id",
        params));
  }
  // `now` is bound a second time, so a new row's created_at equals its updated_at.
  params.emplace_back(now);
  params.emplace_back(store_id);
  return returned_id(db.query(
      "INSERT INTO products (type, name, bar_code, category_id, images, price, member_price, cost_price, "
      "original_price, stock_warn, online, integral_switch, integral, cover, description, subtitle, "
      "unit, "
      "remark, content, updated_at, created_at, store_id) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      params));
}

}  // namespace

// The movement kind is "edit" for an update and "initial" for an insert. An error from
// write_product becomes a storage failure, and set_stock's refusal is passed through unchanged.
core::Result<std::int64_t> save_product(db::Database& tx, const core::MovementSource& from,
                                        std::optional<std::int64_t> id, const ProductRecord& r) {
  auto saved = write_product(tx, from.store_id, id, r, from.at_ms);
  if (!saved) return core::storage_failure(saved.error());
  // The stock the form shows is a ledger value: the form's change is booked
  // as a movement, never written over.
  auto stocked = set_stock(tx, *saved, id ? "edit" : "initial", r.stock, from);
  if (!stocked) return std::unexpected(stocked.error());
  return *saved;
}

// The category's created_at is taken from the clock here, not from a MovementSource.
std::expected<std::int64_t, std::string> insert_category(db::Database& db, std::int64_t store_id,
                                                         const std::string& name, std::int64_t sort) {
  return returned_id(db.query(
      "INSERT INTO product_categories (store_id, name, sort, created_at) VALUES (?, ?, ?, ?) RETURNING id",
      {store_id, name, sort, core::now_ms()}));
}

std::expected<std::int64_t, std::string> insert_unit(db::Database& db, std::int64_t store_id,
                                                     const std::string& name) {
  return returned_id(
      db.query("INSERT INTO product_units (store_id, name, created_at) VALUES (?, ?, ?) RETURNING id",
               {store_id, name, core::now_ms()}));
}

}  // namespace tolvane::product
