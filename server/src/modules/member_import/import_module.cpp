// Bulk registration of members from the fixed .xlsx template. Rows are
// checked first; the good ones are written in one transaction, where
// duplicates of the brand's members (or of earlier rows) are skipped, never
// overwritten.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "core/clock.h"
#include "http/permission_keys.h"
#include "modules/member/member_ledger.h"
#include "modules/member/member_store.h"
#include "modules/member_import/import_rows.h"
#include "modules/module.h"

namespace tolvane::modules {

namespace {

using member_import::ImportRow;

// An upload over 10 MiB is refused before parsing, and a sheet over kMaxRows data rows after
// reading. 5,000 rows make 20 batches of kRowsPerBatch, with 19 pauses between them.
constexpr std::size_t kMaxFileBytes = std::size_t{10} * 1024 * 1024;
constexpr std::size_t kMaxRows = 5000;
constexpr std::size_t kRowsPerBatch = 250;
// A writer waiting on SQLite's lock polls with sleeps of up to 100 ms, so a
// pause shorter than that between batches could pass unseen.
constexpr auto kPauseBetweenBatches = std::chrono::milliseconds(120);

// Takes the name by value and lowercases it, so "Members.XLSX" is accepted; only the extension is
// checked here, and the reader judges the content.
bool has_xlsx_name(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.ends_with(".xlsx");
}

// Builds the name-to-id maps that check_row uses: grades of the caller's brand and products of the
// caller's store, leaving out deleted ones. Rows come in id order and emplace keeps the first, so
// of two grades sharing a name the smaller id wins.
std::expected<member_import::Lookups, std::string> load_lookups(db::Database& db,
                                                                const http::Caller& caller) {
  member_import::Lookups lookups;
  auto grades =
      db.query("SELECT id, name FROM member_grade WHERE brand_id = ? AND deleted_at IS NULL ORDER BY id",
               {caller.brand_id});
  if (!grades) return std::unexpected(grades.error());
  for (const db::Row& row : *grades) lookups.grades.emplace(row.text("name"), row.integer("id"));
  auto products =
      db.query("SELECT id, name FROM products WHERE store_id = ? AND deleted_at IS NULL ORDER BY id",
               {caller.store_id});
  if (!products) return std::unexpected(products.error());
  for (const db::Row& row : *products) lookups.products.emplace(row.text("name"), row.integer("id"));
  return lookups;
}

// Runs after insert_member in the same transaction, so an error here rolls back the new member
// too. A zero balance writes no ledger entry, and each card item starts with remaining equal to
// its times.
std::expected<void, std::string> write_row(db::Database& tx, const http::Caller& caller, const ImportRow& row,
                                           std::int64_t id) {
  if (row.balance_fen > 0) {
    auto added = member::move_balance(
        tx, id, {"manual_add", row.balance_fen, "会员导入"},
        {.store_id = caller.store_id, .operator_id = caller.user_id, .at_ms = core::now_ms()});
    if (!added) return std::unexpected(added.error().text);
  }
  for (const member_import::CardItem& card : row.cards) {
    auto held = tx.query(
        "INSERT INTO member_card_items (member_id, store_id, product_id, times, remaining, source, "
        "created_at) "
        "VALUES (?, ?, ?, ?, ?, 'import', ?)",
        {id, caller.store_id, card.product_id, card.times, card.times, core::now_ms()});
    if (!held) return std::unexpected(held.error());
  }
  return {};
}

http::ApiResult import_members(Services& services, http::RequestContext& ctx) {
  std::optional<http::UploadedFile> file = ctx.file("file");
  if (!file) return http::bad_request("请先选择填写好的 Excel 文件");
  if (!has_xlsx_name(file->filename)) return http::bad_request("仅支持 .xlsx 文件，请下载固定模板填写");
  if (file->content.size() > kMaxFileBytes)
    return http::fail(http::kPayloadTooLarge, "文件大小不能超过 10MB");
  // Asks for one row beyond the header plus kMaxRows, so an oversized sheet is caught below: 5,001
  // data rows come back as 5,002 rows, and 5,001 > 5,000.
  auto sheet = member_import::read_first_sheet(file->content, kMaxRows + 1);
  if (!sheet) return http::bad_request(sheet.error());
  if (sheet->empty() || !member_import::header_matches(sheet->front()))
    return http::bad_request("表头与固定模板不一致，请下载固定模板填写，勿修改表头");
  // Cannot underflow, because the empty case has already returned.
  if (sheet->size() - 1 > kMaxRows) return http::bad_request(fmt::format("单次最多导入 {} 行", kMaxRows));
  // One row left means only the header.
  if (sheet->size() == 1) return http::bad_request("表格中没有会员数据");

  const http::Caller& caller = ctx.caller();
  auto lookups = load_lookups(services.db, caller);
  if (!lookups) return http::internal_error(lookups.error());
  std::vector<ImportRow> rows;
  rows.reserve(sheet->size());
  // Every data row is checked before anything is written. Rows with problems are kept so that
  // their reasons reach the answer.
  for (std::size_t i = 1; i < sheet->size(); ++i)
    rows.push_back(member_import::check_row((*sheet)[i], *lookups));

  std::int64_t created = 0, skipped = 0, failed = 0;
  nlohmann::json failures = nlohmann::json::array();
  // Written in batches of their own transactions, so the counter's sales get
  // the write lock between batches instead of waiting for the whole sheet.
  // Should a batch fail, the rows before it stay imported; importing the
  // sheet again skips them as duplicates.
  for (std::size_t first = 0; first < rows.size(); first += kRowsPerBatch) {
    if (first > 0) std::this_thread::sleep_for(kPauseBetweenBatches);
    std::size_t last = std::min(rows.size(), first + kRowsPerBatch);
    std::int64_t batch_created = 0, batch_skipped = 0, batch_failed = 0;
    nlohmann::json batch_failures = nlohmann::json::array();
    auto done = services.db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
      // The counts restart each time the lambda is entered, so they describe only its latest run.
      batch_created = batch_skipped = batch_failed = 0;
      batch_failures = nlohmann::json::array();
      std::int64_t now = core::now_ms();
      for (std::size_t i = first; i < last; ++i) {
        const ImportRow& row = rows[i];
        if (!row.problems.empty()) {
          ++batch_failed;
          batch_failures.push_back({{"row", row.row}, {"reason", row.problems}});
          continue;
        }
        // Runs on tx, so it sees a member inserted earlier in this batch or in an earlier
        // committed batch, and a repeated row is skipped.
        auto taken = member::taken_by_other(tx, caller.brand_id, row.fields.mobile, row.fields.number, 0);
        // Any database error aborts this batch's transaction. The handler then returns an internal
        // error and drops the counts, while earlier batches stay written.
        if (!taken) return std::unexpected(taken.error());
        if (*taken) {
          ++batch_skipped;
          batch_failures.push_back(
              {{"row", row.row},
               {"reason",
                **taken == member::kMobileTaken ? "手机号已存在，已跳过" : "会员卡号/车牌号已存在，已跳过"}});
          continue;
        }
        auto id = member::insert_member(tx, caller.brand_id, caller.store_id, row.fields, now);
        if (!id) return std::unexpected(id.error());
        if (auto written = write_row(tx, caller, row, *id); !written) return written;
        ++batch_created;
      }
      return {};
    });
    if (!done) return http::internal_error(done.error());
    created += batch_created;
    skipped += batch_skipped;
    failed += batch_failed;
    // Batch totals are merged only after the transaction succeeds, so a rolled-back batch never
    // shows in the answer.
    for (auto& item : batch_failures) failures.push_back(std::move(item));
  }
  // When every batch succeeds, created + skipped + failed equals total, because each row lands in
  // exactly one of the three.
  return nlohmann::json{{"total", static_cast<std::int64_t>(rows.size())},
                        {"created", created},
                        {"skipped", skipped},
                        {"failed", failed},
                        {"failures", std::move(failures)}};
}

// Serves a workbook whose single row is the template header, all text cells, as a download that is
// not cached.
std::expected<http::FileReply, http::ApiError> import_template() {
  std::vector<member_import::Cell> header;
  header.reserve(member_import::kTemplateColumns.size());
  for (const std::string& column : member_import::kTemplateColumns) header.push_back({column, false});
  auto bytes = member_import::write_xlsx({header}, "会员导入");
  if (!bytes) return http::internal_error(bytes.error());
  return http::FileReply{.content_type = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                         .body = std::move(*bytes),
                         .cache_control = "no-store",
                         .download_name = "会员导入模板.xlsx"};
}

}  // namespace

// Importing needs the member-detail permission; the template needs only a signed-in caller.
void register_member_import(http::Router& router, Services& services) {
  router.post("/api/store/member/import", http::Permission{http::kMemberDetail},
              [&services](http::RequestContext& ctx) { return import_members(services, ctx); });
  router.get_file("/api/store/member/import/template", http::Access::kSignedIn,
                  [](http::RequestContext&) { return import_template(); });
}

}  // namespace tolvane::modules
