#pragma once
// The one connection a transaction body runs on, seen as a Database. Nested
// transactions are not needed by any handler, so they are refused instead of
// faked.
#include <string>

#include "db/database.h"

namespace tolvane::db {

template <class Connection>
class ConnectionView final : public Database {
 public:
  ConnectionView(Connection& connection, Engine engine) : connection_(connection), engine_(engine) {}
  Engine engine() const override { return engine_; }
  std::expected<Rows, std::string> query(std::string_view sql, const Params& params) override {
    return connection_.query(sql, params);
  }
  std::expected<void, std::string> execute_script(std::string_view sql) override {
    return connection_.execute_script(sql);
  }

 protected:
  std::expected<void, std::string> run_transaction(const TransactionBody&, Isolation) override {
    return std::unexpected(std::string("nested transaction"));
  }

 private:
  Connection& connection_;
  Engine engine_;
};

}  // namespace tolvane::db
