#pragma once
// The `total` a list page answers without counting a million rows: an
// unfiltered list reads the count its triggers maintain (list_counts); a
// filtered one counts its matches only up to a bound and says whether there
// are more (`total_more`), which the pager shows as "more than".
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "db/database.h"

namespace tolvane::db {

inline constexpr std::int64_t kCountBound = 10'000;

struct ListTotal {
  std::int64_t total = 0;
  bool more = false;  // more matches than `total`
};

// The live rows of `list` ("members" per brand, "orders" per store).
std::expected<ListTotal, std::string> maintained_total(Database& db, std::string_view list,
                                                       std::int64_t owner);

// The rows `select_sql` (a SELECT with `params`) answers, counted up to the bound.
std::expected<ListTotal, std::string> bounded_total(Database& db, const std::string& select_sql,
                                                    Params params);

// The rows `select_sql` answers, read up to one past `few`: a search with
// at most `few` matches is counted and paged from them with one pass over
// its index, where a count and a page would make two.
std::expected<Rows, std::string> rows_if_few(Database& db, const std::string& select_sql, Params params,
                                             std::int64_t few);

// For a search no index serves: the rows among the newest `kCountBound` of
// `newest_sql` (a SELECT of `table`'s rows, newest first, with `params`)
// that meet `condition`, so a rare word is not counted by reading every row;
// when there are older rows than those it says there may be more.
std::expected<ListTotal, std::string> newest_rows_total(Database& db, std::string_view table,
                                                        const std::string& newest_sql, Params params,
                                                        const std::string& condition,
                                                        const Params& condition_params);

}  // namespace tolvane::db
