/*
 * Keeps a store's notifications in one table, where read_at stays null until the notification is
 * read. post_notice inserts a row and returns its id; unread_count and list_notices read the rows;
 * mark_read stamps read_at. Each read is filtered by store_id. mark_read checks the store before
 * it updates by id, so one store cannot touch another's rows. Times are stored in milliseconds and
 * formatted with the store's own clock when listed.
 */
#include "modules/notice/notices.h"

#include "modules/common/store_clock_of.h"

namespace tolvane::notice {

std::expected<std::int64_t, std::string> post_notice(db::Database& db, std::int64_t store_id,
                                                     const NewNotice& notice, std::int64_t now_ms) {
  auto row = db.query_one(
      "INSERT INTO notifications (store_id, title, content, type_name, link, created_at) VALUES (?, ?, ?, ?, "
      "?, ?) "
      "RETURNING id",
      {store_id, notice.title, notice.content, notice.type_name, notice.link, now_ms});
  if (!row) return std::unexpected(row.error());
  // RETURNING hands back the new row's id in the same statement.
  return (*row)->integer("id");
}

std::expected<std::int64_t, std::string> unread_count(db::Database& db, std::int64_t store_id) {
  auto row = db.query_one("SELECT COUNT(*) AS n FROM notifications WHERE store_id = ? AND read_at IS NULL",
                          {store_id});
  if (!row) return std::unexpected(row.error());
  return (*row)->integer("n");
}

std::expected<nlohmann::json, std::string> list_notices(db::Database& db, std::int64_t store_id,
                                                        const NoticePage& request) {
  // The store clock is fetched first, so a failure aborts before any query; every time in the list
  // is formatted with it.
  auto clock = common::store_clock_of(db, store_id);
  if (!clock) return std::unexpected(clock.error());
  // The same filter feeds both the count and the page, so total always matches what paging walks
  // through.
  std::string where = request.only_unread ? " WHERE store_id = ? AND read_at IS NULL" : " WHERE store_id = ?";
  auto total = db.query_one("SELECT COUNT(*) AS n FROM notifications" + where, {store_id});
  if (!total) return std::unexpected(total.error());
  // The offset is (page-1)*size; for example page 3 of size 10 skips 20 rows and returns rows 21
  // to 30, newest id first.
  auto rows = db.query("SELECT id, title, content, type_name, link, created_at, read_at FROM notifications" +
                           where + " ORDER BY id DESC LIMIT ? OFFSET ?",
                       {store_id, request.size, (request.page - 1) * request.size});
  if (!rows) return std::unexpected(rows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const db::Row& r : *rows) {
    // A null read_at means unread, and such rows send an empty read_at string.
    bool read = !r.is_null("read_at");
    list.push_back({{"id", r.integer("id")},
                    {"title", r.text("title")},
                    {"content", r.text("content")},
                    {"type_name", r.text("type_name")},
                    {"link", r.text("link")},
                    {"created_at", clock->format(r.integer("created_at"))},
                    {"is_read", read},
                    {"read_at", read ? clock->format(r.integer("read_at")) : ""}});
  }
  return nlohmann::json{{"list", std::move(list)}, {"total", (*total)->integer("n")}};
}

std::expected<bool, std::string> mark_read(db::Database& db, std::int64_t store_id, std::int64_t id,
                                           std::int64_t now_ms) {
  // Id 0 marks every unread notice of the store and returns true even when none were unread.
  if (id == 0) {
    auto done = db.query("UPDATE notifications SET read_at = ? WHERE store_id = ? AND read_at IS NULL",
                         {now_ms, store_id});
    if (!done) return std::unexpected(done.error());
    return true;
  }
  // The store check comes first, so an id belonging to another store, or to no row at all, returns
  // false instead of being updated.
  auto found = db.query_one("SELECT id FROM notifications WHERE id = ? AND store_id = ?", {id, store_id});
  if (!found) return std::unexpected(found.error());
  if (!*found) return false;
  // The read_at IS NULL condition keeps the first read time; marking an already read notice still
  // returns true.
  auto done = db.query("UPDATE notifications SET read_at = ? WHERE id = ? AND read_at IS NULL", {now_ms, id});
  if (!done) return std::unexpected(done.error());
  return true;
}

}  // namespace tolvane::notice
