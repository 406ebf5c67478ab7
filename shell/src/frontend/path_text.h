#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace tolvane {

// Paths travel as UTF-8 texts in logs and JSON; on Windows the native form is
// UTF-16, so the conversion goes through char8_t both ways.
inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string path_to_utf8(const std::filesystem::path& path) {
  const auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace tolvane
