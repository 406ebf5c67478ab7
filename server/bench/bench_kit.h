#pragma once
// What the service benchmarks share: the engines they compare in one run
// (SQLite, PostgreSQL in a private cluster, two service instances on that
// one PostgreSQL database), pinning the services to cores, percentiles,
// client threads posting to the services and fast seeding through the
// service's own storage layer.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "support/server_process.h"

namespace tolvane::bench {

// The p-quantile (0..1) of ascending `sorted`.
double percentile(const std::vector<double>& sorted, double p);

// What client threads measured: requests a second, latency percentiles in
// milliseconds, and how many requests were not answered with code 0.
struct ClientFigures {
  double rate = 0, p50 = 0, p99 = 0;
  std::size_t requests = 0, failed = 0;
  std::string first_failure;  // how a failed answer began, to say why
};

// `threads` threads, each holding one keep-alive connection to the instance
// of `ports` at its number modulo theirs, post the body `make_body(thread,
// n)` gives to `path` with the bearer `token` until `seconds` are up.
ClientFigures run_clients(const std::vector<int>& ports, const std::string& path, const std::string& token,
                          double seconds, int threads,
                          const std::function<std::string(int thread, std::size_t n)>& make_body);

// `count` posts of one body, one after the other from one connection.
ClientFigures repeat_post(int port, const std::string& path, const std::string& token,
                          const std::string& body, std::size_t count);

// A private PostgreSQL cluster (tools/pg-test-cluster) for the whole run,
// or the one TOLVANE_TEST_POSTGRESQL_FILE already names. Its commits are
// written to disk as a database server's would be, and acknowledged before
// they are flushed, as the SQLite side's WAL with synchronous=NORMAL is.
class Cluster {
 public:
  explicit Cluster(const std::filesystem::path& state);
  ~Cluster();
  Cluster(const Cluster&) = delete;
  Cluster& operator=(const Cluster&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string state_;
  bool started_ = false;
  bool ok_ = false;
};

// One engine set-up of a run: "SQLite", "PostgreSQL", "PostgreSQL x2".
struct Setup {
  std::string key;  // as named on the command line
  std::string name;
  bool postgresql = false;
  int instances = 1;
};

// The set-ups named in `list` ("sqlite,postgresql,postgresql-x2"; empty:
// all three).
std::vector<Setup> setups(std::string_view list);

// The services of one set-up on one fresh database, each pinned to its cores
// when `cores` names them ("0,1" for all, "0,1/2,3" one set per instance);
// the calling process is then kept off those cores.
class Services {
 public:
  Services(const Setup& setup, const std::filesystem::path& dir, const std::string& cores);
  bool ok() const { return ok_; }
  std::vector<int> ports() const;
  const testing::ServerProcess& first() const { return *servers_.front(); }
  // A connection of its own to the services' database.
  db::Database& db() const { return *db_; }
  std::string log() const;

 private:
  std::vector<std::unique_ptr<testing::ServerProcess>> servers_;
  std::unique_ptr<db::Database> db_;
  bool ok_ = false;
};

// Writes `rows` rows as multi-row INSERTs (`head` "INSERT INTO t (a, b)
// VALUES ", `marks` "(?, ?)"), a transaction for each batch; `values` adds
// row i's values. Both engines take the same statements.
bool insert_rows(db::Database& db, std::string_view head, std::string_view marks, std::int64_t rows,
                 const std::function<void(std::int64_t, db::Params&)>& values);

// Runs `seed` (which writes many rows into `tables`) and gets the database
// ready to be read as a long-running one would be: on PostgreSQL the GIN
// indexes of those tables are set aside and built again afterwards in one
// pass (row by row they make a million rows take many minutes), then the
// tables are vacuumed and analysed as autovacuum would have; on SQLite
// analysed. On both the short-search pieces are cut once after the rows are
// in, not by their triggers a row at a time.
bool bulk_seed(db::Database& db, const std::vector<std::string>& tables, const std::function<bool()>& seed);

// One service on a fresh demo database in a temporary folder, the demo
// owner signed in (`token` empty when that failed), a connection of the
// bench's own to the database and the owner's store id.
struct DemoService {
  testing::TempDir dir;
  testing::ServerProcess server{{.db = dir.path() / "bench.db"}};
  std::string token = testing::sign_in(server, testing::kOwnerMobile, testing::kDemoPassword);
  testing::DbPeek db{dir.path() / "bench.db"};
  std::string store =
      std::to_string(db.integer("SELECT store_id FROM users WHERE mobile = ?", {testing::kOwnerMobile}));
};

// The demo owner's store and brand in the services' database.
struct Owner {
  std::int64_t store = 0;
  std::int64_t brand = 0;
};
Owner demo_owner(db::Database& db);

}  // namespace tolvane::bench
