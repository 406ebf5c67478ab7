/*
 * Supplies build-time constants through the macros below, which the build may predefine. The
 * update base is read from the environment on every call.
 */
#include "core/product.h"

#include <cstdlib>

#include "core/utf8.h"

#ifndef TOLVANE_DEFAULT_UPDATE_BASE
#define TOLVANE_DEFAULT_UPDATE_BASE "https://update.tolvane.app/desktop"
#endif
#ifndef TOLVANE_UPDATER_ENDPOINT
#define TOLVANE_UPDATER_ENDPOINT "https://update.tolvane.app/desktop/updater/latest.json"
#endif
#ifndef TOLVANE_UPDATER_PUBKEY
#define TOLVANE_UPDATER_PUBKEY ""
#endif

namespace tolvane::product {

std::string_view default_update_base() {
  return TOLVANE_DEFAULT_UPDATE_BASE;
}
std::string_view updater_endpoint() {
  return TOLVANE_UPDATER_ENDPOINT;
}
std::string_view updater_public_key() {
  return TOLVANE_UPDATER_PUBKEY;
}

std::string_view platform() {
#if defined(_WIN32)
  return "windows-x86_64";
#elif defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

namespace {
// Returns null for a variable that is unset or not valid UTF-8, so both callers treat it as
// absent.
const char* update_base_variable() {
  const char* value = std::getenv("TOLVANE_DESKTOP_UPDATE_BASE");
  if (value == nullptr || !is_valid_utf8(value)) return nullptr;
  return value;
}
}  // namespace

std::string update_base() {
  const char* value = update_base_variable();
  if (value == nullptr) return std::string(default_update_base());
  std::string base(value);
  while (!base.empty() && base.back() == '/') base.pop_back();
  // Trailing slashes are trimmed, so "a/b//" becomes "a/b". A value of only slashes, such as
  // "///", trims to empty and falls back to the default.
  if (base.empty()) return std::string(default_update_base());
  return base;
}

// A value of only slashes still counts as set here, even though update_base then returns the
// default.
bool update_base_overridden() {
  return update_base_variable() != nullptr;
}

}  // namespace tolvane::product
