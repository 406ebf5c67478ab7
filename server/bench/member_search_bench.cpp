// Member search latency over a brand of 100,000 members: the list request
// the member page and the counter's member picker send, by name prefix,
// mobile prefix, a mobile's last four digits and a whole mobile, against a
// real tolvane-server. The members are written straight into its database.
//
//   bench-server-member-search [requests-per-kind]
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/server_process.h"

using namespace tolvane::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Every index the kinds below draw lies in 0 to kMembers - 1, so each searched name or mobile
// belongs to a seeded member.
constexpr int kMembers = 100'000;
const std::vector<std::string> kSurnames = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                            "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
// With 20 surnames and these 30 given names, name_of cycles through 20 × 30 × 30 = 18,000 distinct
// names, so each name is held by five or six of the 100,000 members.
const std::vector<std::string> kGiven = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                         "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞", "平",
                                         "刚", "桂", "英", "华", "玉", "萍", "红", "鹏", "飞", "斌"};

// The nine-digit body cannot wrap below 100,000 members, since 99,999 × 7919 + 12345 is under 1e9,
// so bodies strictly increase and mobiles stay distinct; i = 1 gives "14" + "000020264".
std::string mobile_of(int i) {
  // Distinct 11-digit mobiles spread over the 13x-19x ranges.
  long long body = (static_cast<long long>(i) * 7919 + 12345) % 1'000'000'000;
  return fmt::format("1{}{:09d}", 3 + i % 7, body);
}

// The surname changes with every index, the first given name every 20 and the second every 600; i
// = 621 takes index 1 of each list.
std::string name_of(int i) {
  return kSurnames[static_cast<std::size_t>(i) % kSurnames.size()] +
         kGiven[static_cast<std::size_t>(i / 20) % kGiven.size()] +
         kGiven[static_cast<std::size_t>(i / 600) % kGiven.size()];
}

// Writes through its own SQLite connection while the server holds the file open; the 10 s busy
// timeout waits out the server's locks, and BEGIN IMMEDIATE takes the write lock before the first
// insert so all 100,000 rows go in one transaction.
bool seed(const std::filesystem::path& db_path, std::int64_t brand_id, std::int64_t store_id) {
  sqlite3* db = nullptr;
  if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) return false;
  sqlite3_busy_timeout(db, 10000);
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO members (brand_id, store_id, name, mobile, mobile_rev, number, created_at, "
                     "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     -1, &insert, nullptr);
  // When prepare fails the loop never runs and COMMIT is skipped; closing the connection then
  // drops the open transaction.
  bool ok = insert != nullptr;
  for (int i = 0; ok && i < kMembers; ++i) {
    std::string mobile = mobile_of(i);
    std::string reversed(mobile.rbegin(), mobile.rend());
    std::string name = name_of(i);
    // Every third member gets a card number, "B" and six digits; the rest store an empty string.
    std::string number = i % 3 == 0 ? fmt::format("B{:06d}", i) : "";
    sqlite3_bind_int64(insert, 1, brand_id);
    sqlite3_bind_int64(insert, 2, store_id);
    // SQLITE_TRANSIENT has SQLite copy the text, because these strings die at the end of each
    // iteration.
    sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, mobile.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 5, reversed.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 6, number.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 7, 1'700'000'000'000LL + i * 1000LL);
    sqlite3_bind_int64(insert, 8, 1'700'000'000'000LL + i * 1000LL);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    // Reset lets the one prepared statement run again; the next iteration rebinds all eight
    // parameters.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  // ANALYZE refreshes the planner statistics so the server's queries are planned for the seeded
  // table size.
  sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return ok;
}

// Expects ascending input and takes the element at floor(p × (n − 1)); with 2000 samples p99 is
// index 1979, and an empty list gives 0.
double percentile(const std::vector<double>& sorted, double p) {
  return sorted.empty() ? 0 : sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  int per_kind = argc > 1 ? std::stoi(argv[1]) : 2000;
  TempDir dir;
  ServerProcess server({.db = dir.path() / "bench.db"});
  DbPeek peek(dir.path() / "bench.db");
  std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
  std::int64_t store_id = peek.integer("SELECT store_id FROM users WHERE mobile = ?", {kOwnerMobile});
  std::int64_t brand_id =
      peek.integer("SELECT brand_id FROM stores WHERE id = ?", {std::to_string(store_id)});
  if (token.empty() || !seed(dir.path() / "bench.db", brand_id, store_id)) {
    fmt::print(stderr, "set-up failed\n{}\n", server.log());
    return 1;
  }
  httplib::Client client("127.0.0.1", server.port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  std::mt19937 random(42);
  // random is seeded with 42, so every run asks the same sequence of searches.
  auto any = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

  struct Kind {
    const char* name;
    std::function<std::string()> words;
  };
  // Names are UTF-8 with three bytes a character, so substr(0, 6) is surname plus first given
  // name; substr(7) of an 11-digit mobile is its last four digits.
  std::vector<Kind> kinds = {
      {"surname", [&] { return kSurnames[static_cast<std::size_t>(any(20))]; }},
      {"name 2 chars", [&] { return name_of(any(kMembers)).substr(0, 6); }},
      {"mobile 7", [&] { return mobile_of(any(kMembers)).substr(0, 7); }},
      {"mobile last 4", [&] { return mobile_of(any(kMembers)).substr(7); }},
      {"whole mobile", [&] { return mobile_of(any(kMembers)); }},
      {"no search", [] { return std::string(); }},
  };
  fmt::print("member search over {} members (+ demo), page of 10, {} requests a kind, 1 connection\n",
             kMembers, per_kind);
  int failures = 0;
  std::vector<double> all;
  for (const Kind& kind : kinds) {
    std::vector<double> ms;
    long long matched = 0;
    for (int i = 0; i < per_kind; ++i) {
      nlohmann::json body = {{"page", 1},
                             {"pageSize", 10},
                             {"words", kind.words()},
                             {"created_at", nlohmann::json::array()},
                             {"trashed", 0}};
      auto before = Clock::now();
      auto reply = client.Post("/api/store/member/list", auth, body.dump(), "application/json");
      // The time is recorded before the answer is checked, so failed requests still count in the
      // percentiles.
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
      auto parsed = reply ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json();
      if (!parsed.is_object() || parsed.value("code", -1) != 0) {
        ++failures;
        continue;
      }
      matched += parsed["data"]["total"].get<long long>();
    }
    std::sort(ms.begin(), ms.end());
    // Each kind's times are pooled for the overall line, which is sorted again before its
    // percentiles are taken.
    all.insert(all.end(), ms.begin(), ms.end());
    fmt::print("{:<14} median {:>6.2f} ms  p99 {:>6.2f} ms  max {:>6.2f} ms  (mean matches {:.0f})\n",
               kind.name, percentile(ms, 0.5), percentile(ms, 0.99), ms.back(),
               static_cast<double>(matched) / per_kind);
  }
  std::sort(all.begin(), all.end());
  fmt::print("{:<14} median {:>6.2f} ms  p99 {:>6.2f} ms  ({} failed)\n", "all", percentile(all, 0.5),
             percentile(all, 0.99), failures);
  return failures == 0 ? 0 : 1;
}
