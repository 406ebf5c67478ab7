/*
 * Builds Settings from its defaults and overwrites a field only when its environment variable is
 * set and non-empty.
 */
#include "core/settings.h"

#include <cstdlib>
#include <sstream>

namespace tolvane::core {

namespace {
void read_text(const char* name, std::string& target) {
  if (const char* value = std::getenv(name); value && *value) target = value;
}
}  // namespace

Settings Settings::from_environment() {
  Settings settings;
  if (const char* ttl = std::getenv("TOLVANE_TOKEN_TTL_SECONDS"); ttl && *ttl) {
    long long seconds = std::strtoll(ttl, nullptr, 10);
    // strtoll gives 0 for text that is not a number, so such text, or any value of zero or less,
    // leaves the seven-day default; "3600" gives 3,600,000 ms.
    if (seconds > 0) settings.token_ttl_ms = seconds * 1000;
  }
  read_text("TOLVANE_DEMO_MOBILE", settings.demo_mobile);
  read_text("TOLVANE_DEMO_PASSWORD", settings.demo_password);
  read_text("TOLVANE_DEMO_CASHIER_MOBILE", settings.demo_cashier_mobile);
  read_text("TOLVANE_DEMO_CASHIER_PASSWORD", settings.demo_cashier_password);
  read_text("TOLVANE_CONTACT_TEXT", settings.contact_text);
  read_text("TOLVANE_UPLOAD_DIR", settings.upload_dir);
  if (const char* quota = std::getenv("TOLVANE_UPLOAD_QUOTA_MB"); quota && *quota) {
    long long megabytes = std::strtoll(quota, nullptr, 10);
    // "512" gives 536,870,912 bytes; as with the TTL, a value of zero or less keeps the default.
    if (megabytes > 0) settings.upload_quota_bytes = megabytes * 1024 * 1024;
  }
  read_text("TOLVANE_PAY_NOTIFY_SECRET", settings.pay_notify_secret);
  std::string origins;
  read_text("TOLVANE_CORS_ORIGINS", origins);
  std::stringstream list(origins);
  for (std::string origin; std::getline(list, origin, ',');)
    if (!origin.empty()) settings.extra_origins.insert(origin);
  return settings;
}

}  // namespace tolvane::core
