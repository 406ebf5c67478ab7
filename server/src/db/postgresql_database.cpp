#include "db/postgresql_database.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "db/connection_view.h"
#include "db/postgresql_connection.h"

namespace tolvane::db {

namespace {

// Conflicts resolve quickly: each round lets at least one of the contenders
// commit. The bound only stops a livelock from holding a request forever.
constexpr int kMaxAttempts = 40;

void back_off(int attempt) {
  thread_local std::minstd_rand random{std::random_device{}()};
  const unsigned ceiling_us = 1000U * static_cast<unsigned>(std::min(1 << std::min(attempt, 6), 50));
  std::this_thread::sleep_for(std::chrono::microseconds(random() % ceiling_us));
}

}  // namespace

class PostgresqlDatabase::Lease {
 public:
  Lease(PostgresqlDatabase& owner, Connection connection)
      : owner_(&owner), connection_(std::move(connection)) {}
  Lease(Lease&& other) noexcept = default;
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() {
    if (connection_) owner_->release(std::move(connection_));
  }
  PostgresqlConnection& get() const { return *connection_; }

 private:
  PostgresqlDatabase* owner_;
  Connection connection_;
};

PostgresqlDatabase::PostgresqlDatabase(std::string url, std::size_t pool_size)
    : url_(std::move(url)), pool_size_(std::max<std::size_t>(pool_size, 1)) {}
PostgresqlDatabase::~PostgresqlDatabase() = default;

std::expected<std::unique_ptr<PostgresqlDatabase>, std::string> PostgresqlDatabase::open(
    const std::string& url, std::size_t pool_size) {
  std::unique_ptr<PostgresqlDatabase> database(
      new PostgresqlDatabase(url, pool_size));  // private constructor
  auto first = PostgresqlConnection::open(url);
  if (!first) return std::unexpected(first.error());
  database->idle_.push_back(std::move(*first));
  database->opened_ = 1;
  return database;
}

std::expected<PostgresqlDatabase::Lease, std::string> PostgresqlDatabase::acquire() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [this] { return !idle_.empty() || opened_ < pool_size_; });
  if (!idle_.empty()) {
    Connection connection = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(connection));
  }
  ++opened_;
  lock.unlock();
  auto opened = PostgresqlConnection::open(url_);
  if (!opened) {
    lock.lock();
    --opened_;
    available_.notify_one();
    return std::unexpected(opened.error());
  }
  return Lease(*this, std::move(*opened));
}

void PostgresqlDatabase::release(Connection connection) {
  {
    std::lock_guard lock(mutex_);
    if (connection->broken()) {
      --opened_;  // dropped; the next request opens a fresh one
    } else {
      idle_.push_back(std::move(connection));
    }
  }
  available_.notify_one();
}

std::expected<Rows, std::string> PostgresqlDatabase::query(std::string_view sql, const Params& params) {
  auto lease = acquire();
  if (!lease) return std::unexpected(lease.error());
  return lease->get().query(sql, params);
}

std::expected<void, std::string> PostgresqlDatabase::execute_script(std::string_view sql) {
  auto lease = acquire();
  if (!lease) return std::unexpected(lease.error());
  return lease->get().execute_script(sql);
}

std::expected<void, std::string> PostgresqlDatabase::run_transaction(const TransactionBody& body,
                                                                     Isolation isolation) {
  auto lease = acquire();
  if (!lease) return std::unexpected(lease.error());
  PostgresqlConnection& connection = lease->get();
  const char* begin = isolation == Isolation::kRowLocks ? "BEGIN ISOLATION LEVEL READ COMMITTED"
                                                        : "BEGIN ISOLATION LEVEL SERIALIZABLE";
  for (int attempt = 1;; ++attempt) {
    connection.clear_conflict();
    if (auto begun = connection.execute_script(begin); !begun) return begun;
    ConnectionView<PostgresqlConnection> view(connection, Engine::kPostgresql);
    auto result = body(view);
    if (result) result = connection.execute_script("COMMIT");
    if (result) return {};
    (void)connection.execute_script("ROLLBACK");
    if (!connection.conflicted() || attempt >= kMaxAttempts) return result;
    back_off(attempt);
  }
}

}  // namespace tolvane::db
