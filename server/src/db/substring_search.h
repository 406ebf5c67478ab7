#pragma once
// Words matched anywhere in some text columns of a list's table, through a
// trigram index rather than by reading every row: on SQLite an FTS5 table
// with the trigram tokenizer over the same columns (kept by triggers), on
// PostgreSQL pg_trgm GIN indexes on the columns themselves. A trigram index
// serves words of three characters or more; shorter words are the caller's
// to match another way (a prefix through a B-tree index, or a scan).
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

namespace tolvane::db {

// A table and the FTS5 table that indexes it on SQLite.
struct SubstringIndex {
  std::string_view table;
  std::string_view fts;
};

// How a select reads the rows of the table whose columns hold the words:
// `SELECT <id> ... FROM <from> WHERE <the list's conditions> AND <condition>`.
struct SubstringMatch {
  std::string from;
  std::string id;  // the row's id; ordering by it costs nothing on SQLite
  std::string condition;
  Params params;
};

// Whether the trigram index can serve `words` (three code points or more).
bool served_by_trigrams(std::string_view words);

// Only for words served_by_trigrams. Columns are named as in the table.
SubstringMatch indexed_substring(const Database& db, const SubstringIndex& index,
                                 const std::vector<std::string_view>& columns, std::string_view words);

// A LIKE pattern (with ESCAPE '\') that finds `words` anywhere, taking
// wildcards literally.
std::string like_contains(std::string_view words);

}  // namespace tolvane::db
