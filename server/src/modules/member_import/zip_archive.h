#pragma once
// A ZIP archive in memory through libzip: open bytes and read named entries
// (CRC checked), or build a new archive and take its bytes.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_source;

namespace tolvane::member_import {

class ZipReader {
 public:
  // Fails when `bytes` are not a readable ZIP archive. The bytes must outlive
  // the reader.
  static std::expected<ZipReader, std::string> open(std::string_view bytes);
  // The entry's content; nullopt when missing, broken or larger than `limit`.
  std::optional<std::string> read(const std::string& name, std::size_t limit) const;
  std::vector<std::string> names() const;

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };
  explicit ZipReader(zip* archive) : archive_(archive) {}
  std::unique_ptr<zip, Closer> archive_;
};

// Entries in the order added; deflated.
std::expected<std::string, std::string> build_zip(
    const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace tolvane::member_import
