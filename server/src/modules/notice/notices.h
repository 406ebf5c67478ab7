#pragma once
// A store's notifications: the service posts them on events (a new
// appointment, a low SMS balance); the page counts, lists and reads them.
#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace tolvane::notice {

struct NewNotice {
  std::string title;
  std::string content;
  std::string type_name;
  std::string link;  // a page of the program, or empty
};

std::expected<std::int64_t, std::string> post_notice(db::Database& db, std::int64_t store_id,
                                                     const NewNotice& notice, std::int64_t now_ms);

std::expected<std::int64_t, std::string> unread_count(db::Database& db, std::int64_t store_id);

struct NoticePage {
  std::int64_t page = 1;
  std::int64_t size = 10;
  bool only_unread = false;
};
// `list` and `total`, newest first.
std::expected<nlohmann::json, std::string> list_notices(db::Database& db, std::int64_t store_id,
                                                        const NoticePage& request);

// Marks one notification read (false when the store has no such one) or, with
// id 0, every unread one. Reading again keeps the first read time.
std::expected<bool, std::string> mark_read(db::Database& db, std::int64_t store_id, std::int64_t id,
                                           std::int64_t now_ms);

}  // namespace tolvane::notice
