/*
 * Reads, checks and stores the one cloud printer bound to a store. bound_printer returns the
 * store's row, or an empty optional when none is bound. read_printer_form turns a request body
 * into a trimmed, checked CloudPrinter whose id and status stay 0. bind_printer writes that form
 * in one transaction, updating the existing row or inserting a new one; status is only ever kept
 * or reset there, never taken from the form.
 */
#include "modules/printer/cloud_printer.h"

#include <algorithm>

#include "core/mobile.h"
#include "core/text_rules.h"

namespace tolvane::printer {

namespace {
// Compared against core::char_count of the name; kMaxSn is compared against the byte size, which
// is the same thing here because plain_sn lets only ASCII through.
constexpr std::size_t kMaxName = 30;
constexpr std::size_t kMaxSn = 32;

// The character ranges are written out, so the result does not depend on the locale: "A1-B2"
// passes, "A1 B2" fails on the space, and an empty or 33-character serial fails on length.
bool plain_sn(const std::string& sn) {
  return !sn.empty() && sn.size() <= kMaxSn && std::all_of(sn.begin(), sn.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

// A missing or non-string field yields "", which read_printer_form then reports as incomplete
// rather than as a type error.
std::string trimmed(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_string()) return {};
  return std::string(core::trim(it->get<std::string>()));
}
}  // namespace

std::expected<std::optional<CloudPrinter>, std::string> bound_printer(db::Database& db,
                                                                      std::int64_t store_id) {
  auto row = db.query_one("SELECT id, name, sn, status FROM cloud_printers WHERE store_id = ?", {store_id});
  if (!row) return std::unexpected(row.error());
  // No row means no printer is bound, which is a normal result and not an error.
  if (!*row) return std::optional<CloudPrinter>{};
  const db::Row& r = **row;
  return CloudPrinter{r.integer("id"), r.text("name"), r.text("sn"), r.integer("status")};
}

std::expected<CloudPrinter, http::ApiError> read_printer_form(const nlohmann::json& body) {
  CloudPrinter p;
  p.name = trimmed(body, "name");
  p.sn = trimmed(body, "sn");
  if (p.name.empty() || p.sn.empty()) return http::bad_request("请填写完整信息");
  if (core::char_count(p.name) > kMaxName) return http::bad_request("打印机名称不能超过30个字");
  if (!plain_sn(p.sn)) return http::bad_request("SN码只能由字母、数字和“-”组成，最多32位");
  return p;
}

std::expected<void, std::string> bind_printer(db::Database& db, std::int64_t store_id, const CloudPrinter& p,
                                              std::int64_t now_ms) {
  // RETURNING id shows whether the store already had a row, and a row is inserted only when it had
  // none. The CASE compares against the old sn before the SET replaces it, so "AB-1" rebound as
  // "AB-1" keeps its status, while "AB-2" drops it to 0.
  return db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    // A different device cannot inherit the old one's state.
    auto updated = tx.query(
        "UPDATE cloud_printers SET name = ?, status = CASE WHEN sn = ? THEN status ELSE 0 END, sn = ?, "
        "updated_at = ? WHERE store_id = ? RETURNING id",
        {p.name, p.sn, p.sn, now_ms, store_id});
    if (!updated) return std::unexpected(updated.error());
    if (!updated->empty()) return {};
    auto inserted = tx.query(
        "INSERT INTO cloud_printers (store_id, name, sn, status, created_at, updated_at) "
        "VALUES (?, ?, ?, 0, ?, ?)",
        {store_id, p.name, p.sn, now_ms, now_ms});
    if (!inserted) return std::unexpected(inserted.error());
    return {};
  });
}

}  // namespace tolvane::printer
