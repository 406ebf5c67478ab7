/*
 * Registers the staff screen's employee routes and then its job routes on one router, sharing the
 * same services.
 */
#include "modules/module.h"
#include "modules/staff/staff_routes.h"

namespace tolvane::modules {

void register_staff(http::Router& router, Services& services) {
  staff::register_employee_routes(router, services);
  staff::register_job_routes(router, services);
}

}  // namespace tolvane::modules
