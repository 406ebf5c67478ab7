/*
 * Chooses the store service address from the environment, then a config file, then the built-in
 * default. Each candidate goes through one validator that trims it and refuses anything a page
 * could misread. The first candidate that passes wins.
 */
#include "app/service_address.h"

#include <cstdlib>
#include <fstream>

#include "core/product.h"
#include "core/utf8.h"

namespace tolvane {

std::filesystem::path service_address_file(const std::filesystem::path& config_dir) {
  return config_dir / std::string(product::identifier) / "service-address";
}

std::optional<std::string> usable_service_address(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t'))
    text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  if (!is_valid_utf8(text)) return std::nullopt;
  std::size_t host = text.starts_with("https://") ? 8 : text.starts_with("http://") ? 7 : 0;
  if (host == 0 || host >= text.size()) return std::nullopt;
  // One address: no spaces, quotes or control characters a page could trip on.
  for (char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>')
      return std::nullopt;
  return std::string(text);
}

std::string determine_service_address(const PlatformDirs& dirs) {
  if (const char* value = std::getenv("TOLVANE_SERVICE_ADDRESS"))
    if (auto address = usable_service_address(value)) return *address;
  if (auto config = dirs.user_config_dir()) {
    std::ifstream file(service_address_file(*config));
    std::string line;
    // Only the first line of the file counts; a missing file or a refused line falls through to
    // the default.
    if (file && std::getline(file, line))
      if (auto address = usable_service_address(line)) return *address;
  }
  return std::string(kDefaultServiceAddress);
}

}  // namespace tolvane
