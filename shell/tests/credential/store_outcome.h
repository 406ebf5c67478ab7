#pragma once
#include <expected>
#include <optional>
#include <string>

namespace tolvane {

// A store call's outcome as one comparable text, so a failed check shows the
// system's own text.
inline std::string outcome(const std::expected<void, std::string>& done) {
  return done ? "ok" : "error " + done.error();
}
inline std::string outcome(const std::expected<std::optional<std::string>, std::string>& read) {
  if (!read) return "error " + read.error();
  const std::optional<std::string>& password = *read;
  return password.has_value() ? "password " + *password : "none";
}

}  // namespace tolvane
