#include "modules/updates/release_file.h"

#include <algorithm>
#include <array>

namespace tolvane::modules::updates {

namespace {

constexpr std::array<std::string_view, 2> kChannels = {"frontend", "updater"};

bool plain_name(std::string_view name) {
  // Publishing writes names like tolvane-ui-202612160800.zip and
  // tolvane-1.0.7-linux-x86_64; a leading dot would let ".", ".." and hidden
  // files through.
  if (name.empty() || name.size() > 200 || name.front() == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> release_file(const std::filesystem::path& releases,
                                                  std::string_view rest) {
  if (releases.empty()) return std::nullopt;
  std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view channel = rest.substr(0, slash), name = rest.substr(slash + 1);
  bool known = false;
  for (std::string_view c : kChannels) known = known || c == channel;
  // "*.new" is a file the publishing tools are still writing.
  if (!known || !plain_name(name) || name.ends_with(".new")) return std::nullopt;

  // The names are already plain; resolving links as well keeps a link that
  // someone left in the folder from reaching files outside it.
  std::error_code ec;
  std::filesystem::path root = std::filesystem::canonical(releases, ec);
  if (ec) return std::nullopt;
  std::filesystem::path file = std::filesystem::canonical(root / channel / name, ec);
  if (ec || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  auto [root_end, file_it] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (root_end != root.end()) return std::nullopt;
  return file;
}

std::string_view release_content_type(std::string_view name) {
  if (name.ends_with(".json")) return "application/json; charset=utf-8";
  if (name.ends_with(".zip")) return "application/zip";
  return "application/octet-stream";
}

}  // namespace tolvane::modules::updates
