#include "frontend/request_path.h"

namespace tolvane {
namespace {

bool is_drive_prefix(std::string_view component) {
  if (component.size() < 2 || component[1] != ':') return false;
  const char c = component[0];
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string RelativePath::joined(char separator) const {
  std::string out;
  for (const auto component : components) {
    if (!out.empty()) out.push_back(separator);
    out.append(component);
  }
  return out;
}

std::optional<RelativePath> parse_request_path(std::string_view uri_path) {
  const auto first = uri_path.find_first_not_of('/');
  std::string_view rest = first == std::string_view::npos ? std::string_view{} : uri_path.substr(first);
  if (rest.empty()) rest = "index.html";
  // What is left is read the way Windows reads a path: a leading "\" is a
  // root ("\x") or a share ("\\server\share"), "C:" a drive.
  if (rest.front() == '\\') return std::nullopt;

  RelativePath path;
  while (true) {
    const auto end = rest.find_first_of("/\\");
    const auto component = rest.substr(0, end);
    if (component == "..") return std::nullopt;
    if (path.components.empty() && is_drive_prefix(component)) return std::nullopt;
    if (!component.empty() && component != ".") path.components.push_back(component);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (path.components.empty()) return std::nullopt;
  return path;
}

}  // namespace tolvane
