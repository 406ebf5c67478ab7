/*
 * Declares the two functions that attach the product module's product routes and catalog routes to
 * a router.
 */
#pragma once
#include "modules/module.h"

namespace tolvane::product {

void register_product_routes(http::Router& router, modules::Services& services);
void register_catalog_routes(http::Router& router, modules::Services& services);

}  // namespace tolvane::product
