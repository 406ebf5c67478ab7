/*
 * Loads libcups on the first call and keeps that outcome, table or error, for later calls.
 */
#include "platform/linux/cups_api.h"

namespace tolvane {

std::expected<const CupsApi*, std::string> cups_api() {
  static const auto loaded = load_api<CupsApi>(
      "libcups.so.2", [](SystemLibrary& library, CupsApi& api) { TOLVANE_CUPS_API(TOLVANE_API_BIND) });
  return api_of(loaded);
}

}  // namespace tolvane
