#include "db/database.h"

#include <algorithm>
#include <cstdlib>

namespace tolvane::db {

namespace {
const Value kNull{};
}

const Value& Row::at(std::string_view column) const {
  auto it = std::find(columns_->begin(), columns_->end(), column);
  if (it == columns_->end()) return kNull;
  return values_[static_cast<std::size_t>(it - columns_->begin())];
}

std::int64_t Row::integer(std::string_view column) const {
  const Value& v = at(column);
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  if (auto* s = std::get_if<std::string>(&v)) return std::strtoll(s->c_str(), nullptr, 10);
  return 0;
}

double Row::real(std::string_view column) const {
  const Value& v = at(column);
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  if (auto* s = std::get_if<std::string>(&v)) return std::strtod(s->c_str(), nullptr);
  return 0;
}

std::string Row::text(std::string_view column) const {
  const Value& v = at(column);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
  return {};
}

std::expected<std::optional<Row>, std::string> Database::query_one(std::string_view sql,
                                                                   const Params& params) {
  auto rows = query(sql, params);
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::optional<Row>{};
  return std::optional<Row>{std::move(rows->front())};
}

std::expected<void, std::string> Database::lock_rows(std::string_view select_sql, const Params& params) {
  if (engine() == Engine::kSqlite) return {};
  auto locked = query(std::string(select_sql) + " FOR UPDATE", params);
  if (!locked) return std::unexpected(locked.error());
  return {};
}

std::expected<Rows, std::string> Database::query_locked(std::string_view select_sql, const Params& params) {
  if (engine() == Engine::kSqlite) return query(select_sql, params);
  return query(std::string(select_sql) + " FOR UPDATE", params);
}

std::expected<std::int64_t, std::string> Database::next_id(std::string_view table) {
  const std::string name(table);
  auto row = query_one(engine() == Engine::kPostgresql
                           ? "SELECT nextval(pg_get_serial_sequence('" + name + "', 'id')) AS id"
                           : "SELECT COALESCE(MAX(id), 0) + 1 AS id FROM " + name);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected("no id for " + name);
  return (*row)->integer("id");
}

}  // namespace tolvane::db
