// The bundle installer over any archive bytes. Whatever the archive holds,
// the installer answers success or a failure text, and writes nothing
// outside the hot root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "hotupdate/bundle_install.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view archive(reinterpret_cast<const char*>(data), size);
  const tolvane::testing::TempDir dir;
  const fs::path hot_root = dir.path() / "a" / "b" / "hot";
  fs::create_directories(hot_root);

  const auto installed = tolvane::install_bundle(hot_root, "202612090000", archive);
  if (!installed && installed.error().empty()) std::abort();

  // Only the path down to the hot root may exist beside it.
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir.path(), ec), end; !ec && it != end; it.increment(ec)) {
    const auto relative = it->path().lexically_relative(dir.path()).string();
    const bool on_the_way = relative == "a" || relative == "a/b";
    const bool inside = relative.starts_with("a/b/hot");
    if (!on_the_way && !inside) std::abort();
    if (it->is_symlink()) std::abort();
  }
  if (installed && !fs::is_regular_file(hot_root / "202612090000" / "index.html")) std::abort();
  return 0;
}
