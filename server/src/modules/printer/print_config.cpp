/*
 * Builds, checks and saves a store's receipt settings. kSwitches pairs each on/off key with a
 * PrintConfig member, and that one table drives reading the saved row, writing the JSON reply,
 * reading the form and filling the INSERT parameters. load_print_config merges the stores row, the
 * printer_settings row (or the PrintConfig defaults) and the bound printer into one JSON object.
 * read_print_form starts from the defaults, not from the saved row, so a field left out of the
 * form is saved with its default. save_print_config then replaces the whole row.
 */
#include "modules/printer/print_config.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "core/mobile.h"
#include "core/text_rules.h"
#include "modules/printer/cloud_printer.h"

namespace tolvane::printer {

namespace {

constexpr std::size_t kMaxName = 30;
constexpr std::size_t kMaxEndnote = 100;

// The switches in the order of the form, with the column each is kept in.
using Switch = std::pair<const char*, bool PrintConfig::*>;
// The first element is both the JSON key and the column name. Parameters are appended in this
// order, so it must match the phone … member_mobile order in save_print_config's INSERT column
// list.
constexpr std::array<Switch, 7> kSwitches{{{"phone", &PrintConfig::phone},
                                           {"address", &PrintConfig::address},
                                           {"operator", &PrintConfig::operator_name},
                                           {"qrcode", &PrintConfig::qrcode},
                                           {"barcode", &PrintConfig::barcode},
                                           {"member_name", &PrintConfig::member_name},
                                           {"member_mobile", &PrintConfig::member_mobile}}};

// true/false or 0/1; a missing switch keeps its default.
std::expected<bool, http::ApiError> read_switch(const nlohmann::json& body, const char* name, bool fallback) {
  auto it = body.find(name);
  // A null is treated like a missing key and keeps the fallback.
  if (it == body.end() || it->is_null()) return fallback;
  if (it->is_boolean()) return it->get<bool>();
  // Only integers 0 and 1 are accepted as numbers: 2 fails, and so does 1.0, which is not an
  // integer JSON number.
  if (it->is_number_integer() && (it->get<std::int64_t>() == 0 || it->get<std::int64_t>() == 1))
    return it->get<std::int64_t>() == 1;
  return http::bad_request(fmt::format("参数 {} 只能为 true、false、0 或 1", name));
}

// A missing or null field gives "", not a default value. The limit is checked after trimming, so
// leading and trailing spaces do not count toward it.
std::expected<std::string, http::ApiError> read_text(const nlohmann::json& body, const char* name,
                                                     const char* label, std::size_t max_chars) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return std::string();
  if (!it->is_string()) return http::bad_request(fmt::format("{}格式错误", label));
  std::string text(core::trim(it->get<std::string>()));
  if (core::char_count(text) > max_chars)
    return http::bad_request(fmt::format("{}不能超过{}个字", label, max_chars));
  return text;
}

}  // namespace

std::string store_qrcode(std::int64_t store_id) {
  return fmt::format("tolvane://store/{}", store_id);
}

std::expected<nlohmann::json, std::string> load_print_config(db::Database& db, std::int64_t store_id) {
  auto store = db.query_one(
      "SELECT name, contact_mobile, province, city, area, address FROM stores WHERE id = ?", {store_id});
  if (!store) return std::unexpected(store.error());
  // A missing store is reported as an error, unlike a missing settings row, which just means the
  // defaults apply.
  if (!*store) return std::unexpected(fmt::format("store {} missing", store_id));
  const db::Row& s = **store;
  auto saved = db.query_one("SELECT * FROM printer_settings WHERE store_id = ?", {store_id});
  if (!saved) return std::unexpected(saved.error());
  // The store's name is only the fallback: when a saved row exists, its name replaces it even if
  // that saved name is empty.
  PrintConfig c;
  c.name = s.text("name");
  if (*saved) {
    const db::Row& r = **saved;
    c.print_mode = r.text("print_mode");
    c.auto_print = r.integer("auto_print") != 0;
    c.name = r.text("name");
    c.endnote = r.text("endnote");
    for (const auto& [column, field] : kSwitches) c.*field = r.integer(column) != 0;
  }
  auto printer = bound_printer(db, store_id);
  if (!printer) return std::unexpected(printer.error());
  // With no printer bound, printer_id and status both read 0. The four address parts are joined
  // with no separator.
  nlohmann::json out{
      {"print_mode", c.print_mode},
      {"auto_print", c.auto_print},
      {"name", c.name},
      {"endnote", c.endnote},
      {"printer_id", *printer ? (*printer)->id : 0},
      {"status", *printer ? (*printer)->status : 0},
      {"store_contact_mobile", s.text("contact_mobile")},
      {"store_address", s.text("province") + s.text("city") + s.text("area") + s.text("address")},
      {"store_qrcode", store_qrcode(store_id)}};
  // The switches are added after the fixed keys, each under its column name.
  for (const auto& [column, field] : kSwitches) out[column] = c.*field;
  return out;
}

std::expected<PrintConfig, http::ApiError> read_print_form(const nlohmann::json& body) {
  PrintConfig c;
  auto mode = body.find("print_mode");
  if (mode != body.end() && !mode->is_null()) {
    // A string is required and only "local" or "cloud" is accepted; a missing or null print_mode
    // keeps "local".
    if (!mode->is_string() || (*mode != "local" && *mode != "cloud"))
      return http::bad_request("打印方式只能为本地打印机或云打印机");
    c.print_mode = mode->get<std::string>();
  }
  auto auto_print = read_switch(body, "auto_print", c.auto_print);
  if (!auto_print) return std::unexpected(auto_print.error());
  c.auto_print = *auto_print;
  for (const auto& [column, field] : kSwitches) {
    auto on = read_switch(body, column, c.*field);
    if (!on) return std::unexpected(on.error());
    c.*field = *on;
  }
  auto name = read_text(body, "name", "店铺名称", kMaxName);
  if (!name) return std::unexpected(name.error());
  auto endnote = read_text(body, "endnote", "店铺尾注", kMaxEndnote);
  if (!endnote) return std::unexpected(endnote.error());
  c.name = std::move(*name);
  c.endnote = std::move(*endnote);
  return c;
}

std::expected<void, std::string> save_print_config(db::Database& db, std::int64_t store_id,
                                                   const PrintConfig& c, std::int64_t now_ms) {
  // Delete and insert instead of an engine-specific upsert, in one
  // transaction so the store never reads a missing row in between.
  return db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    if (auto r = tx.query("DELETE FROM printer_settings WHERE store_id = ?", {store_id}); !r)
      return std::unexpected(r.error());
    // The booleans are stored as 0/1 integers. There are 13 values in all: store_id and the four
    // fixed fields, then the seven switches in kSwitches order, then updated_at, matching the 13
    // placeholders.
    db::Params params{store_id, c.print_mode, std::int64_t{c.auto_print}, c.name, c.endnote};
    for (const auto& [column, field] : kSwitches) params.emplace_back(std::int64_t{c.*field});
    params.emplace_back(now_ms);
    auto r = tx.query(
        "INSERT INTO printer_settings (store_id, print_mode, auto_print, name, endnote, phone, address, "
        "operator, qrcode, barcode, member_name, member_mobile, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        params);
    if (!r) return std::unexpected(r.error());
    return {};
  });
}

}  // namespace tolvane::printer
