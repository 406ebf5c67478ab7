// Requests a second and latency percentiles of sign-in and auth/info against
// a real tolvane-server on a fresh demo database, two client threads each
// holding one keep-alive connection.
//
//   bench-server-auth [seconds-per-phase]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "auth/password.h"
#include "support/server_process.h"

using namespace tolvane::testing;
using Clock = std::chrono::steady_clock;

namespace {

// requests counts every timed request, failed ones included; latencies_ms is sorted ascending by
// run_phase.
struct PhaseResult {
  std::size_t requests = 0;
  std::size_t failures = 0;
  double seconds = 0;
  std::vector<double> latencies_ms;
};

// Truncates p·(n−1) to an index: with 100 values, p50 gives 49.5, so index 49, and p99 gives
// 98.01, so index 98; empty gives 0.
double percentile(std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
  return sorted[index];
}

// Runs `request` on `threads` connections for `seconds`; a request answers
// whether the envelope said success.
PhaseResult run_phase(int port, int threads, double seconds,
                      const std::function<bool(httplib::Client&)>& request) {
  // One latency list per thread, so workers append without locks; only the failure count is shared
  // and atomic.
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(threads));
  std::atomic<std::size_t> failures{0};
  auto start = Clock::now();
  // The deadline is fixed once; a worker checks it only before starting a request, so the last one
  // may run past it.
  auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      // Each worker owns its client, so every thread holds one connection for the whole phase.
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      auto& mine = latencies[static_cast<std::size_t>(t)];
      while (Clock::now() < end) {
        auto before = Clock::now();
        bool ok = request(client);
        // The latency is recorded whether or not the request succeeded, so requests below counts
        // both.
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        if (!ok) ++failures;
      }
    });
  }
  // Joining first ensures no worker is still writing its list when the lists are merged.
  for (auto& worker : workers) worker.join();
  PhaseResult result;
  // The rate uses the measured time, which includes the overrun of last requests, not the
  // requested `seconds`.
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& list : latencies)
    result.latencies_ms.insert(result.latencies_ms.end(), list.begin(), list.end());
  result.requests = result.latencies_ms.size();
  result.failures = failures;
  std::sort(result.latencies_ms.begin(), result.latencies_ms.end());
  return result;
}

bool envelope_ok(const httplib::Result& result) {
  // False when there was no response at all, when the status is not 200, or when the body does not
  // begin exactly with the code-0 prefix.
  return result && result->status == 200 && result->body.starts_with("{\"code\":0,");
}

void report(const char* name, PhaseResult& r) {
  // With 20,000 requests in 5.0 s, the rate shows as 4000 req/s.
  fmt::print("{:<10} {:>8.0f} req/s  p50 {:>6.2f} ms  p99 {:>6.2f} ms  ({} requests, {} failed)\n", name,
             static_cast<double>(r.requests) / r.seconds, percentile(r.latencies_ms, 0.50),
             percentile(r.latencies_ms, 0.99), r.requests, r.failures);
}

}  // namespace

// A wrong password for a registered mobile against an unregistered mobile:
// the two must cost the same, or the time tells which mobiles exist.
void compare_password_checks() {
  // Set up before hash_password and verify_password_or_decoy are used.
  tolvane::auth::init_crypto();
  // Wrapping the hash in an optional lets one lambda time both cases, with std::nullopt standing
  // for an unknown mobile.
  std::optional<std::string> stored = tolvane::auth::hash_password("right-password").value();
  auto median_ms = [](const std::optional<std::string>& hash) {
    std::vector<double> ms;
    // 21 runs, an odd count, so index 21/2 = 10 is the exact middle of the sorted times.
    for (int i = 0; i < 21; ++i) {
      auto before = Clock::now();
      (void)tolvane::auth::verify_password_or_decoy(hash, "wrong-password");
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
  };
  double known = median_ms(stored);
  double unknown = median_ms(std::nullopt);
  // A ratio above 1 means the unknown-mobile check took longer than the wrong-password one.
  fmt::print("password check  wrong password {:.2f} ms  unknown mobile {:.2f} ms  (ratio {:.2f})\n", known,
             unknown, unknown / known);
}

int main(int argc, char** argv) {
  // A non-numeric argument makes std::stod throw.
  double seconds = argc > 1 ? std::stod(argv[1]) : 5.0;
  compare_password_checks();
  constexpr int kThreads = 2;
  TempDir dir;
  ServerProcess server({.db = dir.path() / "bench.db"});
  // An empty token means the demo owner could not sign in, so the server log is printed.
  std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
  if (token.empty()) {
    fmt::print(stderr, "demo sign-in failed\n{}\n", server.log());
    return 1;
  }
  // The doubled braces are fmt escapes, giving {"mobile":"…","password":"…"}; the body is built
  // once and reused by every sign-in.
  const std::string login_body =
      fmt::format(R"({{"mobile":"{}","password":"{}"}})", kOwnerMobile, kDemoPassword);
  // The bearer from the one sign-in above is reused by every auth/info request.
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};

  fmt::print("tolvane-server on 127.0.0.1:{}, {} client threads, {:.0f} s a phase\n", server.port(), kThreads,
             seconds);
  PhaseResult login = run_phase(server.port(), kThreads, seconds, [&](httplib::Client& client) {
    return envelope_ok(client.Post("/api/store/auth/login", login_body, "application/json"));
  });
  report("sign-in", login);
  PhaseResult info = run_phase(server.port(), kThreads, seconds, [&](httplib::Client& client) {
    return envelope_ok(client.Post("/api/store/auth/info", auth, "{}", "application/json"));
  });
  report("auth/info", info);
  // Non-zero when either phase had any failure.
  return login.failures + info.failures == 0 ? 0 : 1;
}
