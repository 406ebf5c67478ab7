#pragma once
// The service's connection handling. One thread at a time (the leader) owns
// every socket and reads requests without blocking; only a complete request
// is answered, so a slow, idle or silent client costs a buffer and a table
// entry, never a thread. The leader answers a request it completed itself
// after passing the sockets to a waiting thread, so a lone request crosses
// no thread on its way in. Each phase has a deadline: a request's header block, its body, an
// idle keep-alive connection and a pending answer. See server/CONNECTIONS.md.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/request_framer.h"

namespace tolvane::http {

struct ReceptionOptions {
  std::size_t workers = 32;
  std::chrono::milliseconds header_deadline{10'000};
  std::chrono::milliseconds body_deadline{60'000};
  std::chrono::milliseconds idle_keep_alive{5'000};
  std::chrono::milliseconds write_deadline{60'000};
  std::size_t max_connections = 4096;
  int backlog = 1024;
};

struct Peer {
  int fd = -1;
  std::string remote_ip;
  int remote_port = 0;
  std::string local_ip;
  int local_port = 0;
};

struct Answer {
  std::string bytes;
  bool close = false;
};

struct ReceptionHandler {
  // Runs one complete request (as the framer hands it on) on a worker.
  std::function<Answer(const std::string& request, const Peer& peer)> handle;
  // The answer to a request refused before it reached a worker: 413 for a
  // body over the limit, 400 for one this service does not read.
  std::function<std::string(int code, const std::string& path, const std::string& origin)> refuse;
  FramerLimits limits;
};

class Reception {
 public:
  Reception(ReceptionOptions options, ReceptionHandler handler);
  ~Reception();
  Reception(const Reception&) = delete;
  Reception& operator=(const Reception&) = delete;

  // Answers the bound port, or -1.
  int bind(const std::string& host, int port);
  // Serves until stop(); false when not bound.
  bool run();
  // Safe from any thread.
  void stop();

 private:
  struct Connection;
  struct Finished {
    int fd;
    std::uint64_t id;
    std::string rest;  // what the worker could not send at once
    bool close;
  };
  using Clock = std::chrono::steady_clock;
  struct Job {
    int fd;
    std::uint64_t id;
    std::string request;
    Peer peer;
  };

  void accept_all();
  void on_readable(Connection& conn);
  void advance(Connection& conn);
  void on_writable(Connection& conn);
  void start_writing(Connection& conn, std::string bytes, bool close);
  void after_answer(Connection& conn);
  void take_finished();
  void sweep(Clock::time_point now);
  void close_connection(int fd);
  void watch(Connection& conn, std::uint32_t events) const;
  bool evict_idle();
  void hand_on(Job job);
  void serve();
  std::optional<Job> lead();
  void answer(Job& job);

  ReceptionOptions options_;
  ReceptionHandler handler_;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  int listen_fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::uint64_t next_id_ = 1;
  // Owned by the leader.
  std::unordered_map<int, std::unique_ptr<Connection>> connections_;
  Clock::time_point next_sweep_;
  std::optional<Job> kept_;

  std::mutex jobs_mutex_;
  std::condition_variable jobs_ready_;
  std::deque<Job> jobs_;
  bool leading_ = false;     // a thread owns the sockets
  std::size_t waiting_ = 0;  // threads waiting to lead or to answer
  std::mutex finished_mutex_;
  std::vector<Finished> finished_;
  std::vector<std::thread> workers_;
};

}  // namespace tolvane::http
