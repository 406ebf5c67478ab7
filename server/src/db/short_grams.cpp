#include "db/short_grams.h"

#include <algorithm>

namespace tolvane::db {

namespace {

// Letters are kept in lower case, ASCII only, as the migration cuts them.
std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lowered;
}

constexpr std::string_view kGramCondition =
    "short_grams.field = ? AND short_grams.owner_id = ? AND short_grams.gram = ?";

Params gram_params(GramField field, std::int64_t owner, std::string_view words) {
  return {static_cast<std::int64_t>(field), owner, ascii_lower(words)};
}

}  // namespace

bool served_by_short_grams(std::string_view words) {
  return !words.empty() && !served_by_trigrams(words);
}

SubstringMatch short_gram_substring(std::string_view table, GramField field, std::int64_t owner,
                                    std::string_view words) {
  // The pieces lead the join (CROSS JOIN keeps that order on SQLite), newest
  // id first, so a page stops after its rows.
  std::string name(table);
  return {"short_grams CROSS JOIN " + name, "short_grams.row_id",
          name + ".id = short_grams.row_id AND " + std::string(kGramCondition),
          gram_params(field, owner, words)};
}

GramIds short_gram_ids(GramField field, std::int64_t owner, std::string_view words) {
  return {"SELECT short_grams.row_id AS id FROM short_grams WHERE " + std::string(kGramCondition),
          gram_params(field, owner, words)};
}

std::string among(const Database& db, std::string_view column, const std::string& select) {
  return db.engine() == Engine::kPostgresql ? std::string(column) + " = ANY(ARRAY(" + select + "))"
                                            : std::string(column) + " IN (" + select + ")";
}

SubstringMatch scanned_substring(std::string_view table, const std::vector<std::string_view>& columns,
                                 std::string_view words) {
  SubstringMatch match{std::string(table), std::string(table) + ".id", "(", {}};
  std::string pattern = ascii_lower(like_contains(words));
  for (std::string_view column : columns) {
    if (!match.params.empty()) match.condition += " OR ";
    match.condition += "lower(" + std::string(table) + "." + std::string(column) + ") LIKE ? ESCAPE '\\'";
    match.params.emplace_back(pattern);
  }
  match.condition += ")";
  return match;
}

}  // namespace tolvane::db
