// Installs bundles into a hot root one after the other until killed. Each
// run carries on from the version current.json names. Writes one "." to
// standard output after each installation.
#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "frontend/bundle_selection.h"
#include "hotupdate/bundle_install.h"
#include "update_test_support.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path hot_root = argv[1];
  const auto active = tolvane::read_active_bundle(hot_root);
  long long next = active ? std::stoll(active->version) + 1 : 202600000000LL;
  for (;; ++next) {
    const std::string version = std::to_string(next);
    const std::string archive = tolvane::testing::make_zip(tolvane::testing::crash_bundle_entries(version));
    if (!tolvane::install_bundle(hot_root, version, archive)) return 1;
    // One byte per finished installation, so the test can time its kills.
    std::fputc('.', stdout);
    std::fflush(stdout);
  }
}
