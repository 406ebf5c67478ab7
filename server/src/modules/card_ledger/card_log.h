#pragma once
// One movement row of a held card; every change of its uses writes one.
#include <cstdint>
#include <optional>
#include <string>

#include "core/movement.h"
#include "core/refusal.h"
#include "db/database.h"

namespace tolvane::card_ledger {

struct CardLog {
  std::int64_t held_card_id = 0;
  std::optional<std::int64_t> item_id;  // the service; none for the shared count
  std::string kind;
  std::int64_t amount = 0;  // signed uses
  std::int64_t number_after = 0;
  core::MovementSource from;
};

core::Result<void> write_log(db::Database& tx, const CardLog& log);

}  // namespace tolvane::card_ledger
