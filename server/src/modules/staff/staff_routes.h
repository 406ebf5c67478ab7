#pragma once
// Routes of the staff screen: employees, positions, the permission tree.
#include "modules/module.h"

namespace tolvane::staff {

void register_employee_routes(http::Router& router, modules::Services& services);
void register_job_routes(http::Router& router, modules::Services& services);

}  // namespace tolvane::staff
