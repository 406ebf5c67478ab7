#pragma once
// A transaction whose body answers a core::Result: the body's refusal rolls
// everything back and comes out as it was given, so business refusals need
// no side channel; a failing BEGIN or COMMIT comes out as a storage failure.
#include <optional>
#include <utility>

#include "core/refusal.h"
#include "db/database.h"

namespace tolvane::db {

template <class Body>
auto transact(Database& db, Isolation isolation, Body&& body) -> decltype(body(db)) {
  using Outcome = decltype(body(db));
  std::optional<Outcome> outcome;
  auto done = db.transaction(
      [&](Database& tx) -> std::expected<void, std::string> {
        outcome.emplace(body(tx));
        if (*outcome) return {};
        return std::unexpected(std::string("rolled back"));
      },
      isolation);
  if (outcome && !*outcome) return std::move(*outcome);
  if (!done) return core::storage_failure(done.error());
  return std::move(*outcome);
}

template <class Body>
auto transact(Database& db, Body&& body) -> decltype(body(db)) {
  return transact(db, Isolation::kSerializable, std::forward<Body>(body));
}

}  // namespace tolvane::db
