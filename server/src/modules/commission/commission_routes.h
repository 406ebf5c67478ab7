/*
 * Declares the two route-registration functions that the commission module calls with the shared
 * router and services.
 */
#pragma once
#include "modules/module.h"

namespace tolvane::commission {

void register_rule_routes(http::Router& router, modules::Services& services);
void register_calc_routes(http::Router& router, modules::Services& services);

}  // namespace tolvane::commission
