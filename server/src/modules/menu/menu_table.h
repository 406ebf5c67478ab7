#pragma once
// The server menu: every parent route of the page's route table with its
// pages, their Chinese titles, icons of the component library and the
// permission each page needs.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tolvane::menu {

struct MenuViewer {
  std::vector<std::string> permissions;
  bool is_brand_admin = false;
};

// The menu as `viewer` may see it: pages without the needed key or brand
// role are left out, and parents left without pages with them.
nlohmann::json menu_for(const MenuViewer& viewer);

}  // namespace tolvane::menu
