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
               if (auto checked =
                       captcha::consume_captcha(services.db, ctx.query("captcha_key"), ctx.query("captcha"));
                   !checked)
                 return std::unexpected(checked.error());
               if (auto sent = sms::send_verify_code(services.db, services.sms, mobile); !sent)
                 return std::unexpected(sent.error());
               return nullptr;
             });
}

}  // namespace tolvane::modules
