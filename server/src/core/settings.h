#pragma once
// Settings of the service that come from the environment, read once at start.
#include <cstdint>
#include <set>
#include <string>

namespace tolvane::core {

struct Settings {
  // TOLVANE_TOKEN_TTL_SECONDS; seven days by default.
  std::int64_t token_ttl_ms = 7LL * 24 * 3600 * 1000;
  // TOLVANE_DEMO_MOBILE / TOLVANE_DEMO_PASSWORD: the demo brand's owner.
  std::string demo_mobile = "13800000000";
  std::string demo_password = "tolvane123";
  // TOLVANE_DEMO_CASHIER_MOBILE / TOLVANE_DEMO_CASHIER_PASSWORD.
  std::string demo_cashier_mobile = "13800000001";
  std::string demo_cashier_password = "tolvane123";
  // TOLVANE_CONTACT_TEXT: what the customer-service QR picture encodes.
  std::string contact_text = "Tolvane 客服";
  // TOLVANE_CORS_ORIGINS: extra page origins, comma separated (a UI dev server).
  std::set<std::string> extra_origins;
  // --releases DIR: the desktop update channel served under /desktop/;
  // empty serves nothing there.
  std::string releases_dir;
  // TOLVANE_UPLOAD_DIR: where uploaded files live, one folder per store;
  // "uploads" beside the database when unset.
  std::string upload_dir;
  // TOLVANE_UPLOAD_QUOTA_MB: what one store's uploads may take in all (1 GB).
  std::int64_t upload_quota_bytes = std::int64_t{1024} * 1024 * 1024;
  // TOLVANE_PAY_NOTIFY_SECRET: the key a payment provider signs its payment
  // reports with; without it no report is believed.
  std::string pay_notify_secret;

  static Settings from_environment();
};

}  // namespace tolvane::core
