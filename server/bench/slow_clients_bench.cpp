// Normal traffic's latency beside a crowd of slow and idle clients: 300
// connections trickling a header line every 200 ms (never finishing their
// request, reconnecting when the service drops them) and 300 idle
// keep-alive connections, against auth/info from four client threads (two
// keeping their connection, two connecting for every request).
//
//   bench-server-slow-clients [seconds-per-phase]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "support/server_process.h"

using namespace tolvane::testing;
using Clock = std::chrono::steady_clock;

namespace {

// The socket is non-blocking, so connect returns without waiting for the handshake; whether the
// connection holds only shows in later sends.
int connect_to(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

// The crowd: one thread keeps every slow connection trickling.
class Crowd {
 public:
  // The idle connections send nothing at all; the trickle thread starts only after every socket is
  // open.
  Crowd(int port, int slow, int idle) : port_(port) {
    for (int i = 0; i < slow; ++i) slow_.push_back(open_slow());
    for (int i = 0; i < idle; ++i) {
      int fd = connect_to(port_);
      idle_.push_back(fd);
    }
    thread_ = std::thread([this] { trickle(); });
  }
  // Clearing running_ ends the loop at its next wake, up to 200 ms later, and the join comes
  // before the sockets close so the thread never sends on a closed descriptor.
  ~Crowd() {
    running_ = false;
    thread_.join();
    for (int fd : slow_) ::close(fd);
    for (int fd : idle_) ::close(fd);
  }
  std::size_t reconnects() const { return reconnects_; }

 private:
  // Sends the request line and Host header but never the blank line, so the request stays
  // unfinished.
  int open_slow() {
    int fd = connect_to(port_);
    std::string start = "POST /api/store/auth/info HTTP/1.1\r\nHost: bench\r\n";
    (void)::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
    return fd;
  }
  void trickle() {
    while (running_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      for (int& fd : slow_) {
        // The 11 bytes are exactly the header line. EAGAIN means a full send buffer or a handshake
        // still pending, so that connection is kept; any other error replaces it with a fresh slow
        // connection and counts a reconnect.
        if (::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL) < 0 && errno != EAGAIN) {
          ::close(fd);
          fd = open_slow();
          ++reconnects_;
        }
      }
    }
  }
  int port_;
  std::vector<int> slow_;
  std::vector<int> idle_;
  std::atomic<bool> running_{true};
  std::atomic<std::size_t> reconnects_{0};
  std::thread thread_;
};

struct Figures {
  std::vector<double> ms;
  std::size_t failures = 0;
};

Figures normal_traffic(int port, const std::string& token, double seconds) {
  // Each thread writes only its own Figures slot, so no locking is needed; the slots are merged
  // after every thread has joined.
  std::vector<Figures> per_thread(4);
  auto end =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Threads 0 and 1 reuse one keep-alive connection, while threads 2 and 3 connect for every
      // request.
      bool keep = t < 2;
      auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
      client->set_keep_alive(keep);
      client->set_read_timeout(10, 0);
      const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
      Figures& mine = per_thread[static_cast<std::size_t>(t)];
      while (Clock::now() < end) {
        auto before = Clock::now();
        auto answer = client->Post("/api/store/auth/info", auth, "{}", "application/json");
        mine.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        // A request counts as failed when no answer comes within the 10 s read timeout or the body
        // does not start with a zero code.
        if (!answer || !answer->body.starts_with("{\"code\":0,")) ++mine.failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  Figures all;
  for (auto& f : per_thread) {
    all.ms.insert(all.ms.end(), f.ms.begin(), f.ms.end());
    all.failures += f.failures;
  }
  std::ranges::sort(all.ms);
  return all;
}

double percentile(const std::vector<double>& sorted, double p) {
  return sorted.empty() ? 0 : sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

// Max is the last element of the sorted times, 0 when no request was made.
void report(const char* name, const Figures& f) {
  fmt::print("{:<28} p50 {:>6.2f} ms  p99 {:>6.2f} ms  max {:>7.2f} ms  ({} requests, {} failed)\n", name,
             percentile(f.ms, 0.5), percentile(f.ms, 0.99), f.ms.empty() ? 0 : f.ms.back(), f.ms.size(),
             f.failures);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::stod(argv[1]) : 5.0;
  TempDir dir;
  ServerProcess server({.db = dir.path() / "bench.db"});
  std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
  if (token.empty()) return 1;
  // The baseline runs before the crowd exists; the crowd's scope closes all 600 sockets once the
  // reconnect count has been read.
  Figures alone = normal_traffic(server.port(), token, seconds);
  report("normal traffic alone", alone);
  Figures crowded;
  std::size_t reconnects = 0;
  {
    Crowd crowd(server.port(), 300, 300);
    crowded = normal_traffic(server.port(), token, seconds);
    reconnects = crowd.reconnects();
  }
  report("beside 300 slow + 300 idle", crowded);
  fmt::print("slow clients dropped at their header deadline and reconnected: {}\n", reconnects);
  // Exits 1 when either phase saw a failed request.
  return alone.failures + crowded.failures == 0 ? 0 : 1;
}
