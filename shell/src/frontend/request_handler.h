#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "frontend/frontend_state.h"

namespace tolvane {

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  // Bytes read from a hot bundle are owned; built-in files are views of the
  // executable's static data and are never copied.
  std::variant<std::string, std::string_view> body;

  std::string_view body_view() const {
    return std::visit([](const auto& b) { return std::string_view(b); }, body);
  }
};

// Answers one request of the `app` scheme. `uri_path` is the request's path
// without the query string; method, headers and body play no part. Safe to
// call from many threads at once.
Response handle_request(const FrontendState& state, std::string_view uri_path);

}  // namespace tolvane
