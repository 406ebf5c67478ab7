/*
 * Loads libzip on the first call and keeps that outcome, table or error, for later calls.
 */
#include "hotupdate/zip_api.h"

namespace tolvane {

std::expected<const ZipApi*, std::string> zip_api() {
  static const auto loaded = load_api<ZipApi>(
      "libzip.so.4", [](SystemLibrary& library, ZipApi& api) { TOLVANE_ZIP_API(TOLVANE_API_BIND) });
  return api_of(loaded);
}

}  // namespace tolvane
