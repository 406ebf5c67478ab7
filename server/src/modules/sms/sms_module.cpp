#include "core/mobile.h"
#include "modules/captcha/captchas.h"
#include "modules/module.h"
#include "modules/sms/verify_codes.h"

namespace tolvane::modules {

void register_sms(http::Router& router, Services& services) {
  router.get("/api/verify/code", http::Access::kPublic,
             [&services](http::RequestContext& ctx) -> http::ApiResult {
               std::string mobile(core::trim(ctx.query("mobile")));
               if (!core::is_mobile(mobile)) return http::bad_request("请输入正确的手机号");
               // The registration form names its purpose; the reset form and
               // older pages send none.
               std::string scene = ctx.query("scene");
               if (!scene.empty() && scene != "register") return http::bad_request("验证码用途无效");
               if (auto checked =
                       captcha::consume_captcha(services.db, ctx.query("captcha_key"), ctx.query("captcha"));
                   !checked)
                 return std::unexpected(checked.error());
               // Asked after the captcha, so whether a number has an account
               // costs a solved picture to learn.
               if (scene == "register") {
                 auto taken = services.db.query_one("SELECT id FROM users WHERE mobile = ?", {mobile});
                 if (!taken) return http::internal_error(taken.error());
                 if (*taken) return http::bad_request("该手机号已注册，请直接登录");
               }
               if (auto sent = sms::send_verify_code(services.db, services.sms, mobile); !sent)
                 return std::unexpected(sent.error());
               return nullptr;
             });
}

}  // namespace tolvane::modules
