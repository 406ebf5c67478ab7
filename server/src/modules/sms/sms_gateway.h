#pragma once
// Where text messages leave the service. The default gateway writes each
// message to the sms_outbox table and the log instead of a carrier; a real
// carrier plugs in behind the same interface.
#include <expected>
#include <string>

#include "db/database.h"

namespace tolvane::sms {

class SmsGateway {
 public:
  virtual ~SmsGateway() = default;
  virtual std::expected<void, std::string> send(const std::string& mobile, const std::string& content) = 0;
};

class OutboxSmsGateway final : public SmsGateway {
 public:
  explicit OutboxSmsGateway(db::Database& db) : db_(db) {}
  std::expected<void, std::string> send(const std::string& mobile, const std::string& content) override;

 private:
  db::Database& db_;
};

}  // namespace tolvane::sms
