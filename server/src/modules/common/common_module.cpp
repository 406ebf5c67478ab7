/*
 * Registers three routes: a public industry tree, a signed-in call that answers the address of a
 * contact QR picture, and a raw route that serves that picture. The tree comes from one query
 * whose rows are grouped by parent and then nested from the top level down. The picture is drawn
 * on its first request and then kept for as long as the process runs.
 */
#include <map>
#include <mutex>

#include "modules/common/qr_picture.h"
#include "modules/module.h"

namespace tolvane::modules {

namespace {

constexpr const char* kContactPicturePath = "/api/common/contact-qrcode.png";

http::ApiResult industry_tree(db::Database& db) {
  auto rows = db.query("SELECT id, parent_id, name FROM industries ORDER BY sort, id");
  if (!rows) return http::internal_error(rows.error());
  std::map<std::int64_t, std::vector<const db::Row*>> by_parent;  // 0 = top level
  for (const db::Row& row : *rows)
    by_parent[row.is_null("parent_id") ? 0 : row.integer("parent_id")].push_back(&row);
  // The lambda takes itself as a parameter so it can recurse. A node gets a "children" key only
  // when rows point to it as their parent, so leaves carry no such key.
  auto build = [&](auto& self, std::int64_t parent) -> nlohmann::json {
    nlohmann::json list = nlohmann::json::array();
    for (const db::Row* row : by_parent[parent]) {
      nlohmann::json node{{"id", row->integer("id")}, {"name", row->text("name")}};
      if (by_parent.contains(row->integer("id"))) node["children"] = self(self, row->integer("id"));
      list.push_back(std::move(node));
    }
    return list;
  };
  return build(build, 0);
}

}  // namespace

void register_common(http::Router& router, Services& services) {
  router.get("/api/common/industry", http::Access::kPublic,
             [&services](http::RequestContext&) { return industry_tree(services.db); });

  router.post("/api/store/contact", http::Access::kSignedIn,
              [](http::RequestContext& ctx) -> http::ApiResult {
                // The image address is the picture route added to ctx.own_origin(), so it points
                // back at the origin that served this call.
                return nlohmann::json{{"image", ctx.own_origin() + kContactPicturePath}};
              });
  // The picture never changes while the service runs, so it is drawn once.
  router.get_raw(kContactPicturePath, [&services] {
    static std::once_flag drawn;
    static std::string png;
    // Whatever qr_png answers is kept, an empty string included, and every later request serves
    // that same text.
    std::call_once(drawn, [&] { png = common::qr_png(services.settings.contact_text); });
    return http::RawReply{"image/png", png};
  });
}

}  // namespace tolvane::modules
