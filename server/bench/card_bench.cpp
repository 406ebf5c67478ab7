// Card sales against a real tolvane-server on a fresh demo database: count
// cards sold (committed, each with its own booking key) a second with their
// latency percentiles, then the held-card list of a member holding 200
// cards. Run it under `taskset -c 0,1` for the figure on 2 cores (service
// and clients share them).
//
//   bench-server-card [seconds] [client-threads]
#include <httplib.h>

#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench_kit.h"

using namespace tolvane;
using namespace tolvane::testing;

namespace {

// Builds one applyCard request for a member and card, priced at 300 and submitted; the caller
// passes a distinct booking_key each time.
nlohmann::json sale(std::int64_t member, std::int64_t card, const std::string& key) {
  return {{"member", {{"id", member}, {"name", "bench"}, {"mobile", "-"}}},
          {"payment", {{"id", 1}, {"name", "现金"}}},
          {"type", "1"},
          {"amount_form", nlohmann::json::object()},
          {"times_form", {{"products", nlohmann::json::array()}}},
          {"card_id", card},
          {"pay_amount", "300"},
          {"submit", true},
          {"booking_key", key},
          {"images", nlohmann::json::array()},
          {"remark", ""}};
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::stod(argv[1]) : 5.0;
  // Two client threads unless a second argument says otherwise.
  int threads = argc > 2 ? std::stoi(argv[2]) : 2;
  bench::DemoService demo;
  auto& [dir, server, token, db, store] = demo;
  // The lowest member id is the buyer in the timed phase; 0 means no members, which is checked
  // below.
  std::int64_t member = db.integer("SELECT MIN(id) FROM members");
  // The card is made from the lowest and highest service products of the store; with only one such
  // product, both are the same.
  std::int64_t service = db.integer("SELECT MIN(id) FROM products WHERE type = 2 AND store_id = ?", {store});
  std::int64_t other = db.integer("SELECT MAX(id) FROM products WHERE type = 2 AND store_id = ?", {store});
  // The card holds 10 of one product and 5 of the other at price 300; it is posted before the
  // token is checked, and the check below catches either failure.
  Envelope card = server.post(
      "/api/store/card/form",
      {{"type", 1},
       {"name", "bench 10+5"},
       {"products", {{{"product_id", service}, {"number", 10}}, {{"product_id", other}, {"number", 5}}}},
       {"price", "300"}},
      token);
  if (token.empty() || member == 0 || card.code != 0) {
    fmt::print(stderr, "demo data missing: {}\n{}\n", card.msg, server.log());
    return 1;
  }
  std::int64_t card_id = card.data["id"];
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};

  bench::ClientFigures f = bench::run_clients(
      {server.port()}, "/api/store/deal/applyCard", token, seconds, threads, [&](int t, std::size_t n) {
        return sale(member, card_id, fmt::format("bench-{:02}-{:010}", t, n)).dump();
      });
  fmt::print(
      "card sale commit (count card, 2 services): {:.0f} commits/s  p50 {:.2f} ms  p99 {:.2f} ms  "
      "({} commits, {} failed, {} client threads)\n",
      f.rate, f.p50, f.p99, f.requests, f.failed, threads);

  // Another member, holding exactly 200 cards.
  std::int64_t holder = db.integer("SELECT MAX(id) FROM members");
  httplib::Client client("127.0.0.1", server.port());
  // These 200 sales are not checked, so the card count printed below is read back from the list
  // rather than assumed.
  for (int n = 0; n < 200; ++n)
    client.Post("/api/store/deal/applyCard", auth,
                sale(holder, card_id, fmt::format("bench-holder-{:08}", n)).dump(), "application/json");
  const std::string list_path = "/api/store/member/card/list";
  std::string list = nlohmann::json{{"member_id", holder}}.dump();
  auto first = client.Post(list_path, auth, list, "application/json");
  // Parsed without exceptions; the count is the size of "data" in the first answer, or 0 when
  // there was no answer.
  std::size_t cards = first ? nlohmann::json::parse(first->body, nullptr, false)["data"].size() : 0;
  // 300 reads, one after another on one connection, give the list's p50 and p99.
  bench::ClientFigures reads = bench::repeat_post(server.port(), list_path, token, list, 300);
  fmt::print(
      "held-card list of a member with {} cards: p50 {:.2f} ms  p99 {:.2f} ms  (300 reads, {} failed)\n",
      cards, reads.p50, reads.p99, reads.failed);
  // Failures are printed but do not change the exit status.
  return 0;
}
