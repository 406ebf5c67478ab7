#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// The bundle-relative path of a request: its components, none of them empty,
// "." or "..".
struct RelativePath {
  std::vector<std::string_view> components;

  // "/" separated: the built-in store's key.
  std::string key() const { return joined('/'); }
  // "\" separated: the form the log and the 404 text show.
  std::string display() const { return joined('\\'); }
  bool is_index() const { return components.size() == 1 && components.front() == "index.html"; }
  std::string_view file_name() const { return components.back(); }

 private:
  std::string joined(char separator) const;
};

// Turns a request's URI path into a relative path. Leading "/" are dropped
// and an empty rest means "index.html"; "/" and "\" both separate. A ".."
// component, a root, a drive or a share prefix, or nothing left after
// skipping "." components, is refused. Percent escapes stay as they are.
// The views point into `uri_path`.
std::optional<RelativePath> parse_request_path(std::string_view uri_path);

}  // namespace tolvane
