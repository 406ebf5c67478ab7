/*
 * Loads libcrypto.so.3 at the first call; the static keeps that result, success or error, for
 * every later call.
 */
#include "hotupdate/crypto_api.h"

namespace tolvane {

std::expected<const CryptoApi*, std::string> crypto_api() {
  static const auto loaded = load_api<CryptoApi>(
      "libcrypto.so.3", [](SystemLibrary& library, CryptoApi& api) { TOLVANE_CRYPTO_API(TOLVANE_API_BIND) });
  return api_of(loaded);
}

}  // namespace tolvane
