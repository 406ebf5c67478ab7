// The store's information: read by every signed-in user, saved with the
// settings key.
#include "modules/account/store_profile.h"
#include "modules/module.h"

namespace tolvane::modules {

// /detail is open to any signed-in user and always reads the caller's current store. /form needs
// the "setting:index" key. It also writes only the caller's store and answers with a JSON null on
// success.
void register_store_profile(http::Router& router, Services& services) {
  router.post("/api/store/detail", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                auto profile = store_profile::load_profile(services.db, ctx.caller().store_id);
                if (!profile) return http::internal_error(profile.error());
                return *profile;
              });
  router.post("/api/store/form", http::Permission{"setting:index"},
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                // A failed check is passed through as its own ApiError, such as a 400 with the
                // field's message.
                auto saved = store_profile::save_profile(services.db, ctx.caller().store_id, ctx.json());
                if (!saved) return std::unexpected(saved.error());
                return nlohmann::json();
              });
}

}  // namespace tolvane::modules
