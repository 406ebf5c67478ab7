#include "modules/module.h"

namespace tolvane::modules {

void register_all_modules(http::Router& router, Services& services) {
  register_account(router, services);
  register_menu(router, services);
  register_captcha(router, services);
  register_sms(router, services);
  register_common(router, services);
}

}  // namespace tolvane::modules
