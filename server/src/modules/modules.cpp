/*
 * Installs every module's routes on one router with one shared Services, so one startup call wires
 * the whole API.
 */
#include "modules/module.h"

namespace tolvane::modules {

// Calls each of the 29 register functions declared in module.h exactly once, in this order;
// registering a module twice would add its routes twice.
void register_all_modules(http::Router& router, Services& services) {
  register_account(router, services);
  register_menu(router, services);
  register_captcha(router, services);
  register_sms(router, services);
  register_common(router, services);
  register_member(router, services);
  register_member_import(router, services);
  register_product(router, services);
  register_upload(router, services);
  register_config(router, services);
  register_deal(router, services);
  register_points(router, services);
  register_printer(router, services);
  register_order(router, services);
  register_card(router, services);
  register_card_sale(router, services);
  register_stock(router, services);
  register_card_redeem(router, services);
  register_coupon(router, services);
  register_staff(router, services);
  register_commission(router, services);
  register_member_profile(router, services);
  register_updates(router, services);
  register_notice(router, services);
  register_dashboard(router, services);
  register_store_profile(router, services);
  register_payment(router, services);
  register_sms_account(router, services);
  register_appointment(router, services);
}

}  // namespace tolvane::modules
