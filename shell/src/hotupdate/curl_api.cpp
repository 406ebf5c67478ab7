/*
 * Loads libcurl.so.4 once and runs its global initialisation right after, so every caller of
 * curl_api() gets an initialised library or the reason it has none.
 */
#include "hotupdate/curl_api.h"

namespace tolvane {
namespace {

std::expected<CurlApi, std::string> load_curl() {
  auto api = load_api<CurlApi>(
      "libcurl.so.4", [](SystemLibrary& library, CurlApi& api) { TOLVANE_CURL_API(TOLVANE_API_BIND) });
  if (!api) return api;
  const CURLcode global = api->global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return std::unexpected(std::string(api->easy_strerror(global)));
  return api;
}

}  // namespace

std::expected<const CurlApi*, std::string> curl_api() {
  static const auto loaded = load_curl();
  return api_of(loaded);
}

}  // namespace tolvane
