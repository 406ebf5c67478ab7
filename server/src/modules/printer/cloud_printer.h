#pragma once
// The cloud receipt printer a store binds by its serial number. No device
// talks to this service yet, so its status stays what is stored (0 offline
// for a new binding).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "http/api_result.h"

namespace tolvane::printer {

struct CloudPrinter {
  std::int64_t id = 0;
  std::string name;
  std::string sn;
  std::int64_t status = 0;
};

std::expected<std::optional<CloudPrinter>, std::string> bound_printer(db::Database& db,
                                                                      std::int64_t store_id);

// `name` and `sn` trimmed and checked: both required, the name at most 30
// characters, the serial number 1 to 32 of [A-Za-z0-9-].
std::expected<CloudPrinter, http::ApiError> read_printer_form(const nlohmann::json& body);

// Binds the store's printer, replacing an earlier binding in place; a new
// serial number starts offline again.
std::expected<void, std::string> bind_printer(db::Database& db, std::int64_t store_id,
                                              const CloudPrinter& printer, std::int64_t now_ms);

}  // namespace tolvane::printer
