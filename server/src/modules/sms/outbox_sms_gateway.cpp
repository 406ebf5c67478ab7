#include <fmt/format.h>

#include "core/clock.h"
#include "core/log.h"
#include "modules/sms/sms_gateway.h"

namespace tolvane::sms {

std::expected<void, std::string> OutboxSmsGateway::send(const std::string& mobile,
                                                        const std::string& content) {
  auto stored = db_.query("INSERT INTO sms_outbox (mobile, content, created_at) VALUES (?, ?, ?)",
                          {mobile, content, core::now_ms()});
  if (!stored) return std::unexpected(stored.error());
  // The log shows that a message left, never its text: a verification code
  // in a log file is a code anyone reading the log can use.
  std::string shown = mobile.size() == 11 ? mobile.substr(0, 3) + "****" + mobile.substr(7) : "***";
  core::log_line("sms", fmt::format("to {}: {} bytes queued", shown, content.size()));
  return {};
}

}  // namespace tolvane::sms
