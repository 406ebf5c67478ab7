#include "frontend/hot_file.h"

#include <fstream>
#include <system_error>

namespace tolvane {

std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const auto expected_size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;

  // Sized from the directory entry, but read until the end so a file that
  // changed size in between is still returned whole.
  std::string bytes;
  std::size_t filled = 0;
  std::size_t capacity = static_cast<std::size_t>(expected_size) + 1;
  while (true) {
    bytes.resize_and_overwrite(capacity, [&](char* data, std::size_t size) {
      const auto got = in.rdbuf()->sgetn(data + filled, static_cast<std::streamsize>(size - filled));
      filled += static_cast<std::size_t>(got < 0 ? 0 : got);
      return filled;
    });
    if (filled < capacity) break;
    capacity *= 2;
  }
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace tolvane
