#include "db/list_total.h"

namespace tolvane::db {

std::expected<ListTotal, std::string> maintained_total(Database& db, std::string_view list,
                                                       std::int64_t owner) {
  auto row = db.query_one("SELECT live FROM list_counts WHERE list = ? AND owner_id = ?",
                          {std::string(list), owner});
  if (!row) return std::unexpected(row.error());
  return ListTotal{*row ? (*row)->integer("live") : 0, false};
}

std::expected<ListTotal, std::string> bounded_total(Database& db, const std::string& select_sql,
                                                    Params params) {
  params.emplace_back(kCountBound + 1);
  auto row = db.query_one("SELECT COUNT(*) AS n FROM (" + select_sql + " LIMIT ?) AS bounded", params);
  if (!row) return std::unexpected(row.error());
  std::int64_t n = *row ? (*row)->integer("n") : 0;
  return ListTotal{std::min(n, kCountBound), n > kCountBound};
}

std::expected<Rows, std::string> rows_if_few(Database& db, const std::string& select_sql, Params params,
                                             std::int64_t few) {
  params.emplace_back(few + 1);
  return db.query(select_sql + " LIMIT ?", params);
}

std::expected<ListTotal, std::string> newest_rows_total(Database& db, std::string_view table,
                                                        const std::string& newest_sql, Params params,
                                                        const std::string& condition,
                                                        const Params& condition_params) {
  // The newest rows take the table's name, so the condition reads as on the table.
  Params all = condition_params;
  all.insert(all.end(), params.begin(), params.end());
  all.emplace_back(kCountBound);
  auto row = db.query_one("SELECT COUNT(*) AS looked, COUNT(CASE WHEN " + condition +
                              " THEN 1 END) AS n FROM (" + newest_sql + " LIMIT ?) AS " + std::string(table),
                          all);
  if (!row) return std::unexpected(row.error());
  if (!*row) return ListTotal{};
  return ListTotal{(*row)->integer("n"), (*row)->integer("looked") >= kCountBound};
}

}  // namespace tolvane::db
