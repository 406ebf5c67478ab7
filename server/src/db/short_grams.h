#pragma once
// Words of one or two characters matched anywhere in a list's searched
// texts. A trigram index cannot serve them; the table `short_grams` keeps
// every one- and two-character piece of each live member's searched texts
// and of each live order's customer name (kept by triggers,
// migrations/0190_short_grams.*, 0191_order_short_grams_names.*), so a
// search reads its matches from one index range, newest id first.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/substring_search.h"

namespace tolvane::db {

// What the pieces were cut from, as the migration numbers them.
enum class GramField : std::int64_t {
  kMemberNameNumber = 1,
  kMemberNameNumberMobile = 2,
  // 3 and 4 were an order's number and mobile, no longer cut.
  kOrderName = 5,
};

// Whether `words` is one or two characters (code points) long.
bool served_by_short_grams(std::string_view words);

// The live rows of `table` (owned by `owner`, a brand or a store) whose
// `field` holds `words`, joined to the table's rows so the list's own
// conditions apply. Only for words served_by_short_grams.
SubstringMatch short_gram_substring(std::string_view table, GramField field, std::int64_t owner,
                                    std::string_view words);

// `SELECT row_id AS id ...` of those rows without reading the table: counts
// and pages a search that has no other condition from the index alone.
struct GramIds {
  std::string select;
  Params params;
};
GramIds short_gram_ids(GramField field, std::int64_t owner, std::string_view words);

// "`column` is among the ids `select` answers", for a select that answers a
// few (a page): on PostgreSQL as an array, which every plan reads first and
// then fetches by key, where a plan kept for a prepared `IN (...)` may read
// the whole table to join them.
std::string among(const Database& db, std::string_view column, const std::string& select);

// `words` anywhere in any of `columns` of `table`, tested on each row,
// letters in either case: for rows the pieces do not cover (deleted ones)
// and for the newest-first scan of a common word.
SubstringMatch scanned_substring(std::string_view table, const std::vector<std::string_view>& columns,
                                 std::string_view words);

}  // namespace tolvane::db
