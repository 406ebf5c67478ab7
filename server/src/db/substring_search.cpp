#include "db/substring_search.h"

#include <algorithm>

namespace tolvane::db {

bool served_by_trigrams(std::string_view words) {
  // UTF-8 continuation bytes do not start a code point.
  auto starts = std::count_if(words.begin(), words.end(),
                              [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  return starts >= 3;
}

std::string like_contains(std::string_view words) {
  std::string pattern = "%";
  for (char c : words) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

SubstringMatch indexed_substring(const Database& db, const SubstringIndex& index,
                                 const std::vector<std::string_view>& columns, std::string_view words) {
  std::string table(index.table);
  if (db.engine() == Engine::kPostgresql) {
    // ILIKE: ASCII letters match either case, as the SQLite index folds them.
    SubstringMatch match{table, table + ".id", "(", {}};
    for (std::string_view column : columns) {
      if (match.params.size()) match.condition += " OR ";
      match.condition += std::string(column) + " ILIKE ? ESCAPE '\\'";
      match.params.emplace_back(like_contains(words));
    }
    match.condition += ")";
    return match;
  }
  // The FTS table leads the join (CROSS JOIN keeps that order): it yields the
  // matching rows newest id first and stops when the list has enough, where
  // the table's own indexes would test every row of the brand or store.
  std::string fts(index.fts);
  std::string query = "{";
  for (std::string_view column : columns) query += (query.size() > 1 ? " " : "") + std::string(column);
  query += "} : \"";
  for (char c : words) query += c == '"' ? std::string("\"\"") : std::string(1, c);
  query += "\"";
  return {fts + " CROSS JOIN " + table,
          fts + ".rowid",
          table + ".id = " + fts + ".rowid AND " + fts + " MATCH ?",
          {std::move(query)}};
}

}  // namespace tolvane::db
