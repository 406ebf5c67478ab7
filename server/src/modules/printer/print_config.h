#pragma once
// A store's receipt configuration: what the receipt prints and whether it
// goes to a local or a cloud printer. The service adds the store's phone,
// address and QR code text, which the receipt prints but the form never
// edits.
#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "http/api_result.h"

namespace tolvane::printer {

struct PrintConfig {
  std::string print_mode = "local";
  bool auto_print = false;
  std::string name;
  std::string endnote;
  bool phone = true, address = true, operator_name = true, qrcode = true, barcode = true, member_name = true,
       member_mobile = true;
};

// The text the store's QR code carries: "tolvane://store/<id>", the same for
// the receipt and the dashboard.
std::string store_qrcode(std::int64_t store_id);

// The configuration as the page reads it: the saved row or the defaults
// with the store's name, the bound printer's id and status, and the store's
// contact fields.
std::expected<nlohmann::json, std::string> load_print_config(db::Database& db, std::int64_t store_id);

// The settings form checked; `printer_id` and `status` are ignored, the
// cloud printer binding owns them.
std::expected<PrintConfig, http::ApiError> read_print_form(const nlohmann::json& body);

std::expected<void, std::string> save_print_config(db::Database& db, std::int64_t store_id,
                                                   const PrintConfig& config, std::int64_t now_ms);

}  // namespace tolvane::printer
