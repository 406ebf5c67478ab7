#pragma once
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace tolvane {

// A file of the built-in bundle. Both views point at data that lives as long
// as the program (the executable's own read-only data).
struct StoredFile {
  std::string_view bytes;
  std::string_view mime;
};

struct StoredEntry {
  std::string_view path;  // relative to the bundle root, "/" separated
  StoredFile file;
};

// The bundle compiled into the executable.
class BuiltinStore {
 public:
  // Entries need not be sorted; the store indexes them.
  explicit BuiltinStore(std::span<const StoredEntry> entries);

  // Looks up `key`, then key + ".html", key + "/index.html", then
  // "index.html"; nothing only when all four are missing.
  std::optional<StoredFile> lookup(std::string_view key) const;

  // Exact lookup without the fallbacks.
  std::optional<StoredFile> find(std::string_view path) const;

  std::size_t size() const { return sorted_.size(); }

 private:
  std::span<const StoredEntry> sorted_;
  std::unique_ptr<StoredEntry[]> storage_;
};

// The store over the files of dist-desktop/ as they were when the shell was
// built (empty when there were none).
const BuiltinStore& embedded_bundle();

}  // namespace tolvane
