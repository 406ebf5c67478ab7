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
  core::log_line("sms", fmt::format("to {}: {}", mobile, content));
  return {};
}

}  // namespace tolvane::sms
