/*
 * Serves a new captcha on a public GET. The reply holds the picture as a base64 PNG data URL and
 * the key to send back with the guess; the answer itself stays on the server.
 */
#include "core/png.h"
#include "modules/captcha/captchas.h"
#include "modules/module.h"

namespace tolvane::modules {

void register_captcha(http::Router& router, Services& services) {
  router.get("/api/captcha/get", http::Access::kPublic,
             [&services](http::RequestContext& ctx) -> http::ApiResult {
               // The caller's remote address is the client that the per-client limit counts.
               auto captcha = captcha::issue_captcha(services.db, ctx.remote_address());
               if (!captcha) return std::unexpected(captcha.error());
               return nlohmann::json{{"img", "data:image/png;base64," + core::base64(captcha->png)},
                                     {"key", captcha->key}};
             });
}

}  // namespace tolvane::modules
