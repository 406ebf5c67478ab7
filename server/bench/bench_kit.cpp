/*
 * Holds the shared parts of the service benchmarks: timed client threads, a PostgreSQL cluster
 * that lasts the run, the engine set-ups picked from a comma list, service processes pinned to CPU
 * cores, and fast seeding. post_from_threads is the one client loop; run_clients stops it on a
 * clock deadline and repeat_post after a fixed count. Seeding follows a fixed order. bulk_seed
 * first drops the GIN indexes on PostgreSQL, and seed_then_cut_pieces sets the short_grams
 * triggers aside. The caller's seed then writes the rows, often through insert_rows. Finally the
 * pieces are cut in one pass, the triggers come back, the indexes are rebuilt and the tables
 * analysed.
 */
#include "bench_kit.h"

#include <sched.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "db/open_database.h"

namespace tolvane::bench {

// Picks by truncating p·(n−1) rather than interpolating: for 200 latencies, p99 gives 199·0.99 =
// 197.01, so index 197; an empty list gives 0.
double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

namespace {

using Clock = std::chrono::steady_clock;

// Each thread posts from its own keep-alive connection, to the instance at
// its number modulo theirs, while `more(n)` holds for its n-th post.
ClientFigures post_from_threads(const std::vector<int>& ports, const std::string& path,
                                const std::string& token, int threads,
                                const std::function<bool(std::size_t n)>& more,
                                const std::function<std::string(int thread, std::size_t n)>& make_body) {
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  // Each thread gets its own latency list and its own first-failure slot, so workers write without
  // locks; only the failure count is shared, hence atomic.
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(threads));
  std::vector<std::string> first_failures(static_cast<std::size_t>(threads));
  std::atomic<std::size_t> failures{0};
  auto start = Clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      // Threads are spread over the instances round-robin: 4 threads on 2 ports put threads 0 and
      // 2 on the first and 1 and 3 on the second. `ports` must not be empty.
      httplib::Client client("127.0.0.1", ports[static_cast<std::size_t>(t) % ports.size()]);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      auto& mine = latencies[static_cast<std::size_t>(t)];
      // n counts this thread's own posts from 0, and `more` is asked before each one, so a
      // deadline can let the last post finish after it.
      for (std::size_t n = 0; more(n); ++n) {
        // The body is built before the clock starts, so building it is not part of the measured
        // latency.
        std::string body = make_body(t, n);
        auto before = Clock::now();
        auto answer = client.Post(path, auth, body, "application/json");
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        // Success is judged only by the body's prefix, so the HTTP status is not looked at; failed
        // posts still add a latency, so requests counts both outcomes.
        if (answer && answer->body.starts_with("{\"code\":0,")) continue;
        ++failures;
        auto& first = first_failures[static_cast<std::size_t>(t)];
        // Keeps only the thread's first failure, cut to 200 characters, or "no answer" when the
        // transport gave no response.
        if (first.empty()) first = answer ? answer->body.substr(0, 200) : "no answer";
      }
    });
  for (auto& worker : workers) worker.join();
  // Measured after all joins, so the rate's elapsed time includes thread start-up and any overrun
  // past the deadline.
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& list : latencies) all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  // Fields in declaration order: rate, p50, p99, requests, failed, first_failure (filled just
  // below).
  ClientFigures f{static_cast<double>(all.size()) / elapsed,
                  percentile(all, 0.50),
                  percentile(all, 0.99),
                  all.size(),
                  failures.load(),
                  ""};
  // The reported failure is that of the lowest-numbered thread that had one.
  for (const std::string& text : first_failures)
    if (f.first_failure.empty()) f.first_failure = text;
  return f;
}

}  // namespace

ClientFigures run_clients(const std::vector<int>& ports, const std::string& path, const std::string& token,
                          double seconds, int threads,
                          const std::function<std::string(int thread, std::size_t n)>& make_body) {
  // The deadline is fixed once here and captured by value, so every thread stops against the same
  // instant.
  auto end =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  return post_from_threads(
      ports, path, token, threads, [end](std::size_t) { return Clock::now() < end; }, make_body);
}

ClientFigures repeat_post(int port, const std::string& path, const std::string& token,
                          const std::string& body, std::size_t count) {
  // One thread on one port; capturing `body` by reference holds because post_from_threads joins
  // its threads before returning.
  return post_from_threads(
      {port}, path, token, 1, [count](std::size_t n) { return n < count; },
      [&body](int, std::size_t) { return body; });
}

Cluster::Cluster(const std::filesystem::path& state) : state_(state.string()) {
  // An existing cluster named by the variable is used as is: ok_ is set but started_ is not, so
  // the destructor leaves it running and its settings are not touched.
  const char* given = std::getenv("TOLVANE_TEST_POSTGRESQL_FILE");
  if (given && *given) {
    ok_ = true;
    return;
  }
  // The tool and server paths come from build-time macros; each path is single-quoted for the
  // shell.
  std::string start =
      fmt::format("'{}' start '{}' '{}' >/dev/null", TOLVANE_PG_CLUSTER, state_, TOLVANE_SERVER_EXE);
  // A failed start leaves both ok_ and started_ false.
  if (std::system(start.c_str()) != 0) return;
  started_ = true;
  // Points the variable at this cluster's url file, so code in this process that reads it later
  // finds this cluster.
  setenv("TOLVANE_TEST_POSTGRESQL_FILE", (state_ + "/url").c_str(), 1);
  // The test cluster skips flushing to disk; a benchmark's figures should
  // be a real server's. ALTER SYSTEM refuses a transaction, so one a call.
  std::string url;
  std::getline(std::ifstream(state_ + "/url"), url);
  auto admin = db::open_database(url + "/postgres", 1);
  // When connecting fails, ok_ is false and the && below short-circuits, so *admin is never
  // dereferenced.
  ok_ = admin.has_value();
  for (const char* set :
       {"ALTER SYSTEM SET fsync = on", "ALTER SYSTEM SET full_page_writes = on", "SELECT pg_reload_conf()"})
    ok_ = ok_ && (*admin)->execute_script(set).has_value();
}

// Stops only a cluster this object started.
Cluster::~Cluster() {
  if (started_)
    (void)std::system(fmt::format("'{}' stop '{}' >/dev/null", TOLVANE_PG_CLUSTER, state_).c_str());
}

namespace {

// Keeps empty parts: "a,,b" gives {"a", "", "b"}, "a," gives {"a", ""} and "" gives {""}, since
// the loop runs while at ≤ size.
std::vector<std::string> split(std::string_view text, char by) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = std::min(text.find(by, at), text.size());
    parts.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

}  // namespace

// The result keeps the fixed order of `all` whatever order the list uses, and unknown keys are
// ignored. "postgresql-x2,sqlite" yields SQLite then PostgreSQL x2, and a repeated key still
// yields one entry.
std::vector<Setup> setups(std::string_view list) {
  std::vector<Setup> all = {{"sqlite", "SQLite", false, 1},
                            {"postgresql", "PostgreSQL", true, 1},
                            {"postgresql-x2", "PostgreSQL x2", true, 2}};
  if (list.empty()) return all;
  std::vector<std::string> named = split(list, ',');
  std::erase_if(all, [&](const Setup& s) { return std::ranges::find(named, s.key) == named.end(); });
  return all;
}

namespace {

std::set<int> cpus_of(std::string_view list) {
  std::set<int> cpus;
  // A part that is not a number, an empty one included, makes std::stoi throw.
  for (const std::string& cpu : split(list, ',')) cpus.insert(std::stoi(cpu));
  return cpus;
}

// Every thread of `pid` onto `cpus` ("0,1").
bool pin(int pid, std::string_view cpus) {
  // taskset -a applies the cores to every thread of the process; any non-zero exit counts as
  // failure.
  return std::system(fmt::format("taskset -a -cp {} {} >/dev/null", cpus, pid).c_str()) == 0;
}

// This process (and the client threads it starts later) off `taken`.
bool keep_off(const std::set<int>& taken) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  // The mask is every CPU below hardware_concurrency that no service took; sched_setaffinity(0, …)
  // sets the calling thread, and threads started later inherit it. If every CPU is taken, the mask
  // is empty and the call fails.
  for (int cpu = 0; cpu < static_cast<int>(std::thread::hardware_concurrency()); ++cpu)
    if (!taken.contains(cpu)) CPU_SET(cpu, &mine);
  return sched_setaffinity(0, sizeof mine, &mine) == 0;
}

}  // namespace

Services::Services(const Setup& setup, const std::filesystem::path& dir, const std::string& cores) {
  // All instances share this one target; for PostgreSQL a database is made under dir/pg, for
  // SQLite a file in dir.
  std::string target = setup.postgresql ? testing::test_database(dir / "pg") : (dir / "sqlite.db").string();
  std::set<int> taken;
  bool pinned = true;
  for (int i = 0; i < setup.instances; ++i) {
    // The first instance makes the demo store; the others find it there.
    servers_.push_back(std::make_unique<testing::ServerProcess>(testing::ServerConfig{
        .db = dir / fmt::format("instance-{}", i), .demo = i == 0, .db_target = target}));
    if (cores.empty()) continue;
    // Instance i takes core set i, or the last set when there are fewer sets. With "0,1/2,3",
    // instance 0 gets "0,1" and instance 1 gets "2,3"; with "0,1" alone, both share 0 and 1.
    std::vector<std::string> sets = split(cores, '/');
    const std::string& part = sets[std::min(static_cast<std::size_t>(i), sets.size() - 1)];
    // After one failed pin, later pins are skipped by the && but their cores are still merged into
    // `taken`.
    pinned = pinned && pin(servers_.back()->pid(), part);
    taken.merge(cpus_of(part));
  }
  // The bench is moved off the service cores only when cores were named.
  if (!taken.empty()) pinned = pinned && keep_off(taken);
  auto opened = db::open_database(target, 1);
  if (opened) db_ = std::move(*opened);
  // Ready only when pinning held and the bench's own connection opened.
  ok_ = pinned && db_ != nullptr;
  if (!pinned) fmt::print(stderr, "cannot pin the services to cores {}\n", cores);
}

std::vector<int> Services::ports() const {
  std::vector<int> ports;
  ports.reserve(servers_.size());
  for (const auto& server : servers_) ports.push_back(server->port());
  return ports;
}

std::string Services::log() const {
  std::string text;
  for (const auto& server : servers_) text += server->log();
  return text;
}

bool insert_rows(db::Database& db, std::string_view head, std::string_view marks, std::int64_t rows,
                 const std::function<void(std::int64_t, db::Params&)>& values) {
  // At most 1000 rows and 7000 values a statement: libpq before 16 takes a
  // parameter description longer than 30,000 bytes (7,500 values) for a
  // broken connection.
  std::int64_t per_row = std::max<std::int64_t>(1, std::ranges::count(marks, '?'));
  // max(1, …) keeps the division defined when `marks` has no '?'. "(?, ?, ?)" gives min(1000,
  // 2333) = 1000 rows a batch; ten marks give 700.
  const std::int64_t kBatch = std::min<std::int64_t>(1000, 7000 / per_row);
  // Each batch commits on its own, so batches before a failing one stay written.
  for (std::int64_t from = 0; from < rows; from += kBatch) {
    auto inserted = db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
      std::string sql(head);
      db::Params params;
      for (std::int64_t i = from; i < std::min(rows, from + kBatch); ++i) {
        sql += i == from ? "" : ", ";
        sql += marks;
        values(i, params);
      }
      // The query's error text is carried out of the transaction as its unexpected value and
      // printed below.
      if (auto ok = tx.query(sql, params); !ok) return std::unexpected(ok.error());
      return {};
    });
    if (!inserted) {
      fmt::print(stderr, "seeding: {}\n", inserted.error());
      return false;
    }
  }
  return true;
}

namespace {

// The triggers that cut the short-search pieces a row at a time are set
// aside while `seed` runs; the pieces of every row are then cut in one pass
// in key order, which takes a fraction of the time.
bool seed_then_cut_pieces(db::Database& db, const std::function<bool()>& seed) {
  // SQLite triggers are read with their CREATE text so they can be dropped and made again;
  // PostgreSQL ones with their table so they can be disabled and enabled.
  bool sqlite = db.engine() == db::Engine::kSqlite;
  auto triggers =
      sqlite ? db.query(
                   "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE '%short_grams%'")
             : db.query(
                   "SELECT t.tgname AS name, c.relname AS tbl FROM pg_trigger t JOIN pg_class c ON "
                   "c.oid = t.tgrelid WHERE t.tgname LIKE '%short_grams%'");
  if (!triggers) return false;
  // A build from before the pieces were kept (compared against) has none.
  if (triggers->empty()) return seed();
  auto set_triggers = [&](bool on) {
    for (const db::Row& t : *triggers) {
      // SQLite cannot disable a trigger, so "off" drops it and "on" runs its stored CREATE
      // statement.
      std::string sql = sqlite ? (on ? t.text("sql") : "DROP TRIGGER " + t.text("name"))
                               : fmt::format("ALTER TABLE {} {} TRIGGER {}", t.text("tbl"),
                                             on ? "ENABLE" : "DISABLE", t.text("name"));
      if (auto done = db.execute_script(sql); !done) {
        fmt::print(stderr, "setting the search triggers aside: {}\n", done.error());
        return false;
      }
    }
    return true;
  };
  if (!set_triggers(false) || !seed()) return false;
  for (const char* view : {"member_short_grams", "order_short_grams"}) {
    // Fills short_grams from each view in key order; existing pieces are skipped by INSERT OR
    // IGNORE on SQLite and ON CONFLICT DO NOTHING on PostgreSQL.
    auto cut = db.execute_script(fmt::format(
        "INSERT {}INTO short_grams (field, owner_id, gram, row_id) SELECT field, owner_id, gram, row_id "
        "FROM {} ORDER BY field, owner_id, gram, row_id{}",
        sqlite ? "OR IGNORE " : "", view, sqlite ? "" : " ON CONFLICT DO NOTHING"));
    if (!cut) {
      fmt::print(stderr, "cutting the search pieces: {}\n", cut.error());
      return false;
    }
  }
  return set_triggers(true);
}

}  // namespace

bool bulk_seed(db::Database& db, const std::vector<std::string>& tables, const std::function<bool()>& seed) {
  // SQLite has no GIN indexes to set aside; it only cuts the pieces and runs ANALYZE.
  if (db.engine() == db::Engine::kSqlite)
    return seed_then_cut_pieces(db, seed) && db.execute_script("ANALYZE").has_value();
  std::string names;
  // Quotes the table names for the IN list: {"a", "b"} gives "'a', 'b'".
  for (const std::string& table : tables) names += (names.empty() ? "'" : ", '") + table + "'";
  // Only GIN indexes are dropped; their stored definitions are what rebuild them below.
  auto indexes = db.query("SELECT indexname, indexdef FROM pg_indexes WHERE tablename IN (" + names +
                          ") AND indexdef LIKE '%USING gin%'");
  if (!indexes) return false;
  for (const db::Row& index : *indexes)
    if (!db.execute_script("DROP INDEX " + index.text("indexname"))) return false;
  if (!seed_then_cut_pieces(db, seed)) return false;
  // The rebuild comes after the cut, so each index is built once over every row.
  for (const db::Row& index : *indexes)
    if (auto built = db.execute_script(index.text("indexdef")); !built) {
      fmt::print(stderr, "rebuilding {}: {}\n", index.text("indexname"), built.error());
      return false;
    }
  for (const std::string& table : tables)
    if (!db.execute_script("VACUUM ANALYZE " + table)) return false;
  // short_grams is vacuumed too, since the cut filled it in bulk.
  if (!db.execute_script("VACUUM ANALYZE short_grams")) return false;
  return true;
}

Owner demo_owner(db::Database& db) {
  auto row = db.query_one(
      "SELECT u.store_id, s.brand_id FROM users u JOIN stores s ON s.id = u.store_id WHERE u.mobile = ?",
      {std::string(testing::kOwnerMobile)});
  // A failed query and a missing owner both give zeros.
  if (!row || !*row) return {};
  return {(**row).integer("store_id"), (**row).integer("brand_id")};
}

}  // namespace tolvane::bench
