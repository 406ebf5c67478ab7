/*
 * Registers the commission module's routes, first the rules-screen routes and then the calculation
 * routes.
 */
#include "modules/commission/commission_routes.h"
#include "modules/module.h"

namespace tolvane::modules {

void register_commission(http::Router& router, Services& services) {
  commission::register_rule_routes(router, services);
  commission::register_calc_routes(router, services);
}

}  // namespace tolvane::modules
