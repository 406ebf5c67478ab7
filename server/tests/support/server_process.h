#pragma once
// Starts a real tolvane-server on a temporary database and a free port for a
// test, talks to it over HTTP and peeks into its database.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "support/test_database.h"
#include "temp_dir.h"

namespace httplib {
class Client;
}

namespace tolvane::testing {

struct Envelope {
  int status = 0;  // HTTP status
  int code = -1;
  std::string msg;
  nlohmann::json data;
};

struct ServerConfig {
  std::filesystem::path db;
  bool demo = true;
  std::vector<std::pair<std::string, std::string>> env{};
  std::vector<std::string> extra_args{};
  // The --db value as given, instead of the test's database for `db`
  // (which still names the log's folder): a SQLite file on every run, or a
  // database made by hand.
  std::string db_target{};
};

class ServerProcess {
 public:
  explicit ServerProcess(ServerConfig config);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  // The process id, for pinning the service to cores in a benchmark.
  int pid() const { return pid_; }
  // Stops the process (SIGTERM) and answers its exit status.
  int stop();
  std::string log() const;

  Envelope post(const std::string& path, const nlohmann::json& body = nlohmann::json::object(),
                const std::string& token = {}) const;
  Envelope post_raw(const std::string& path, const std::string& body, const std::string& token = {}) const;
  Envelope get(const std::string& path, const std::string& token = {}) const;
  httplib::Client& http() const { return *client_; }

 private:
  std::filesystem::path log_path_;
  int pid_ = -1;
  int port_ = 0;
  std::unique_ptr<httplib::Client> client_;
};

// Reads single values from the service's database (the file, or its
// PostgreSQL database when the suite runs there).
class DbPeek {
 public:
  explicit DbPeek(std::filesystem::path db) : db_(std::move(db)) {}
  db::Database& database() const;
  std::optional<std::string> text(const std::string& sql, const std::vector<std::string>& params = {}) const;
  std::int64_t integer(const std::string& sql, const std::vector<std::string>& params = {}) const;
  void exec(const std::string& sql, const std::vector<std::string>& params = {}) const;

 private:
  std::filesystem::path db_;
  mutable std::shared_ptr<db::Database> handle_;
};

inline constexpr const char* kOwnerMobile = "13800000000";
inline constexpr const char* kCashierMobile = "13800000001";
inline constexpr const char* kDemoPassword = "tolvane123";

// Signs in and answers the token (empty on failure).
std::string sign_in(const ServerProcess& server, const std::string& mobile, const std::string& password);

// Fetches a captcha and its answer (read from the database).
std::pair<std::string, std::string> solved_captcha(const ServerProcess& server, const DbPeek& db);

// Requests an SMS code through a solved captcha and answers the code read
// from the outbox, or the failed envelope's message prefixed with "!".
std::string request_sms_code(const ServerProcess& server, const DbPeek& db, const std::string& mobile);

// Registers a new store through captcha and SMS code; answers the envelope.
Envelope register_store(const ServerProcess& server, const DbPeek& db, const std::string& mobile,
                        const std::string& store_name, const std::string& password);

}  // namespace tolvane::testing
