/*
 * Registers two menu routes open to any signed-in user. Both first load the caller's permission
 * keys from the database and return its error if that fails; one answers the keys as a JSON array,
 * the other passes them with the brand-admin flag to menu_for to build the menu tree.
 */
#include "modules/account/users.h"
#include "modules/menu/menu_table.h"
#include "modules/module.h"

namespace tolvane::modules {

void register_menu(http::Router& router, Services& services) {
  router.get("/api/store/menu/permission/keys", http::Access::kSignedIn,
             [&services](http::RequestContext& ctx) -> http::ApiResult {
               auto keys = account::permission_keys(services.db, ctx.caller().user_id);
               if (!keys) return std::unexpected(keys.error());
               return nlohmann::json(*keys);
             });
  router.get("/api/store/menu/list", http::Access::kSignedIn,
             [&services](http::RequestContext& ctx) -> http::ApiResult {
               auto keys = account::permission_keys(services.db, ctx.caller().user_id);
               if (!keys) return std::unexpected(keys.error());
               return menu::menu_for(
                   {.permissions = std::move(*keys), .is_brand_admin = ctx.caller().is_brand_admin});
             });
}

}  // namespace tolvane::modules
