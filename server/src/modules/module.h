/*
 * Declares what each business module receives and the function each module uses to add its routes.
 * Services bundles references to the database, sessions, SMS gateway and settings. Handlers such
 * as those in register_notice capture that Services object by reference, so it and everything it
 * refers to must outlive the router. register_all_modules is the single entry point that runs
 * every module's registration in turn.
 */
#pragma once
// What every business module gets to build its routes on. A module is a
// folder under src/modules/ with one register_<name>() that adds its routes;
// register_all_modules() lists them.
#include "auth/sessions.h"
#include "core/settings.h"
#include "db/database.h"
#include "http/router.h"
#include "modules/sms/sms_gateway.h"

namespace tolvane::modules {

// Every member is a reference, so a Services cannot be reseated or default-built, and copies of it
// still share the same database, sessions, gateway and settings.
struct Services {
  db::Database& db;
  auth::Sessions& sessions;
  sms::SmsGateway& sms;
  const core::Settings& settings;
};

void register_account(http::Router& router, Services& services);
void register_menu(http::Router& router, Services& services);
void register_captcha(http::Router& router, Services& services);
void register_sms(http::Router& router, Services& services);
void register_common(http::Router& router, Services& services);
void register_member(http::Router& router, Services& services);
void register_member_import(http::Router& router, Services& services);
void register_product(http::Router& router, Services& services);
void register_upload(http::Router& router, Services& services);
void register_updates(http::Router& router, Services& services);

void register_config(http::Router& router, Services& services);
void register_deal(http::Router& router, Services& services);
void register_points(http::Router& router, Services& services);
void register_printer(http::Router& router, Services& services);
void register_order(http::Router& router, Services& services);
void register_card(http::Router& router, Services& services);
void register_card_sale(http::Router& router, Services& services);
void register_card_redeem(http::Router& router, Services& services);
void register_coupon(http::Router& router, Services& services);
void register_staff(http::Router& router, Services& services);
void register_commission(http::Router& router, Services& services);
void register_member_profile(http::Router& router, Services& services);
void register_notice(http::Router& router, Services& services);
void register_dashboard(http::Router& router, Services& services);
void register_store_profile(http::Router& router, Services& services);
void register_payment(http::Router& router, Services& services);
void register_sms_account(http::Router& router, Services& services);
void register_appointment(http::Router& router, Services& services);

void register_stock(http::Router& router, Services& services);

// Must be called once with the shared Services before the router serves requests; a module
// declared here adds no routes unless this function calls it.
void register_all_modules(http::Router& router, Services& services);

}  // namespace tolvane::modules
