// The store's common configuration the counter screens read when they open.
#include "modules/module.h"

namespace tolvane::modules {

// The signed-in config answers only the payment types, each as id and name, ordered by the sort
// column and then by id.
void register_config(http::Router& router, Services& services) {
  router.get("/api/common/config", http::Access::kSignedIn,
             [&services](http::RequestContext&) -> http::ApiResult {
               auto rows = services.db.query("SELECT id, name FROM payment_types ORDER BY sort, id");
               // A failed read becomes an internal error rather than an empty list.
               if (!rows) return http::internal_error(rows.error());
               nlohmann::json types = nlohmann::json::array();
               for (const db::Row& row : *rows)
                 types.push_back({{"id", row.integer("id")}, {"name", row.text("name")}});
               return nlohmann::json{{"payment_types", std::move(types)}};
             });
}

}  // namespace tolvane::modules
