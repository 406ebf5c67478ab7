#include "modules/staff/permission_tree.h"

#include "http/permission_keys.h"

namespace tolvane::staff {

nlohmann::json permission_tree() {
  static const nlohmann::json tree = [] {
    nlohmann::json nodes = nlohmann::json::array();
    auto table = nlohmann::json::parse(http::permission_keys_json());
    for (const auto& group : table.at("groups")) {
      nlohmann::json children = nlohmann::json::array();
      for (const auto& entry : group.at("keys"))
        children.push_back({{"value", entry.at("key")},
                            {"title", entry.at("label")},
                            {"children", nlohmann::json::array()}});
      // A group's value is no key: the form may send it, the service drops it.
      nodes.push_back(
          {{"value", group.at("id")}, {"title", group.at("label")}, {"children", std::move(children)}});
    }
    return nodes;
  }();
  return tree;
}

}  // namespace tolvane::staff
