/*
 * Entry points that add the sign-in routes and the brand-store routes to a router.
 */
#pragma once
#include "modules/module.h"

namespace tolvane::account {

void register_auth_routes(http::Router& router, modules::Services& services);
void register_store_routes(http::Router& router, modules::Services& services);

}  // namespace tolvane::account
