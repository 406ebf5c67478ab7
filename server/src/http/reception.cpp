/*
 * Implements a leader/worker loop on epoll. One thread at a time runs lead(), which accepts,
 * reads, frames, writes and sweeps, while the others wait in serve(). A complete request becomes a
 * Job that the leader either keeps for itself or queues. A worker calls handle, sends what the
 * socket takes, then posts a Finished item and writes the eventfd, so the leader finishes the
 * write and returns the connection to reading or lingering. Only the leading thread touches
 * connections_; jobs_ and finished_ are guarded by their mutexes. Connection ids keep a late
 * Finished item from acting on a reused descriptor.
 */
#include "http/reception.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "core/log.h"

namespace tolvane::http {

namespace {

// Each recv reads at most this much, and on_readable does up to four, so one wake-up takes at most
// 256 KiB from a connection.
constexpr std::size_t kReadChunk = std::size_t{64} * 1024;
// A refused client may still be sending its body, and many clients only
// read the answer once they have sent it all; reading (and dropping) up to
// this much more before closing lets them see the refusal instead of a
// reset. Nothing dropped is kept.
constexpr std::size_t kLingerBytes = std::size_t{16} * 1024 * 1024;
// The sweep closes a lingering connection once this has passed, even if the peer is still sending.
constexpr auto kLingerTime = std::chrono::seconds(3);
// Upper bound on how long epoll_wait sleeps, so deadlines are enforced to within about this much.
constexpr auto kSweepInterval = std::chrono::milliseconds(200);

// Fills ip and port for either family; any address that is not IPv6 is read as IPv4.
void address_of(const sockaddr_storage& address, std::string& ip, int& port) {
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text.data(), text.size());
    port = ntohs(v6.sin6_port);
  } else {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text.data(), text.size());
    port = ntohs(v4.sin_port);
  }
  ip = text.data();
}

// Sends what the socket takes now; answers how much went out, or -1 when
// the peer is gone.
ssize_t send_some(int fd, std::string_view bytes) {
  // Loops until everything is sent or the socket would block, so a partial count is not an error.
  // A send that returns 0 falls through to -1.
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return -1;
  }
  return static_cast<ssize_t>(sent);
}

}  // namespace

// Per-socket state owned by the leader. in holds received bytes that no framed request has
// consumed yet, out and out_pos hold the answer being written, and deadline is the limit for the
// current phase.
struct Reception::Connection {
  Connection(int fd, std::uint64_t id, const FramerLimits& limits) : fd(fd), id(id), framer(limits) {}
  // kReading frames input; in kProcessing a worker owns the request and the socket is out of
  // epoll; in kWriting the leader sends the rest of an answer; in kLingering the write side is
  // shut and input is drained and dropped.
  enum class State { kReading, kProcessing, kWriting, kLingering };
  int fd;
  std::uint64_t id;
  RequestFramer framer;
  State state = State::kReading;
  std::string in;
  std::string out;
  std::size_t out_pos = 0;
  bool close_after = false;
  // continue_sent and body_phase belong to one request and are reset when it completes.
  bool continue_sent = false;
  bool body_phase = false;
  // Records whether the descriptor is in the epoll set, so that watch() picks ADD, MOD or DEL.
  bool watched = false;
  std::size_t lingered = 0;
  Clock::time_point deadline;
  Peer peer;
};

Reception::Reception(ReceptionOptions options, ReceptionHandler handler)
    : options_(options),
      handler_(std::move(handler)),
      epoll_fd_(epoll_create1(EPOLL_CLOEXEC)),
      wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  // Every connection is a descriptor: take what the system allows, so the
  // connection bound, not the default of 1024, is what limits clients.
  rlimit files{};
  // Sets the soft limit to max_connections plus 256, capped at the hard limit; 4096 connections
  // ask for 4352. A failure is ignored.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, options_.max_connections + 256);
    setrlimit(RLIMIT_NOFILE, &files);
  }
}

Reception::~Reception() {
  // Closes the descriptors still open when run() did not clear them; run() normally empties
  // connections_ itself.
  for (auto& [fd, conn] : connections_) ::close(fd);
  for (int fd : {listen_fd_, wake_fd_, epoll_fd_})
    if (fd >= 0) ::close(fd);
}

// Tries each address that getaddrinfo returns and keeps the first one that binds and listens; the
// loop stops once listen_fd_ is set.
int Reception::bind(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  for (addrinfo* at = found; at != nullptr && listen_fd_ < 0; at = at->ai_next) {
    int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) continue;
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, at->ai_addr, at->ai_addrlen) == 0 && ::listen(fd, options_.backlog) == 0) {
      listen_fd_ = fd;
    } else {
      ::close(fd);
    }
  }
  freeaddrinfo(found);
  if (listen_fd_ < 0) return -1;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  // Reads the port back, so a requested port 0 reports the one the system chose.
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &length);
  std::string ip;
  int bound_port = -1;
  address_of(bound, ip, bound_port);
  return bound_port;
}

// Refuses to run when bind() failed or either descriptor from the constructor could not be
// created.
bool Reception::run() {
  if (listen_fd_ < 0 || epoll_fd_ < 0 || wake_fd_ < 0) return false;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = listen_fd_;
  // The listener and the wake eventfd are watched level-triggered; watch() adds each connection
  // separately.
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &event);
  event.data.fd = wake_fd_;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &event);
  next_sweep_ = Clock::now() + kSweepInterval;
  // The calling thread is one of the workers.
  for (std::size_t i = 1; i < options_.workers; ++i) workers_.emplace_back([this] { serve(); });
  serve();
  // stop() wakes every thread. Once all have left, any queued jobs are dropped and every
  // connection is closed.
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  jobs_.clear();
  for (auto& [fd, conn] : connections_) ::close(fd);
  connections_.clear();
  return true;
}

// Each pass, a thread either leads, when nobody does, running lead() outside the lock until it
// yields a job or stops, or takes a queued job.
void Reception::serve() {
  for (;;) {
    std::optional<Job> job;
    bool led = false;
    {
      std::unique_lock lock(jobs_mutex_);
      // waiting_ counts threads blocked here; hand_on reads it to decide whether the leader may
      // keep a request.
      ++waiting_;
      jobs_ready_.wait(lock, [this] { return stopping_ || !leading_ || !jobs_.empty(); });
      --waiting_;
      if (stopping_) return;
      if (!leading_) {
        leading_ = led = true;
        lock.unlock();
        job = lead();
        lock.lock();
        leading_ = false;
      } else {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
    }
    // Another thread takes the sockets while this one answers.
    if (led) jobs_ready_.notify_one();
    if (job) answer(*job);
  }
}

// Polls until a sweep is due, handles each event, sweeps on schedule, and returns once hand_on has
// kept a job for this thread. It returns nullopt only when stopping.
std::optional<Reception::Job> Reception::lead() {
  std::array<epoll_event, 256> events{};
  while (!stopping_) {
    // Rounded up so that a 0.3 ms remainder waits 1 ms instead of spinning at 0; a sweep time
    // already past gives 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_sweep_ - Clock::now()).count();
    int count = epoll_wait(epoll_fd_, events.data(), static_cast<int>(events.size()),
                           static_cast<int>(std::max<std::int64_t>(wait, 0)));
    for (int i = 0; i < count; ++i) {
      int fd = events[static_cast<std::size_t>(i)].data.fd;
      std::uint32_t flags = events[static_cast<std::size_t>(i)].events;
      if (fd == listen_fd_) {
        accept_all();
      } else if (fd == wake_fd_) {
        // The eventfd carries both worker completions and stop(); one read drains any number of
        // writes, and take_finished then handles every posted item.
        std::uint64_t ignored = 0;
        (void)::read(wake_fd_, &ignored, sizeof ignored);
        take_finished();
      } else if (auto it = connections_.find(fd); it != connections_.end()) {
        Connection& conn = *it->second;
        // watch() asks for only one direction at a time, so EPOLLOUT means an answer is being
        // written.
        if (flags & EPOLLOUT) {
          on_writable(conn);
        } else if (flags & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
          on_readable(conn);
        }
      }
    }
    Clock::time_point now = Clock::now();
    if (now >= next_sweep_) {
      sweep(now);
      next_sweep_ = now + kSweepInterval;
    }
    // A kept job ends this turn of leading: the thread returns to serve(), gives up leading and
    // answers the job.
    if (kept_) return std::exchange(kept_, std::nullopt);
  }
  return std::nullopt;
}

void Reception::stop() {
  {
    // The flag is set under the mutex so a thread cannot miss it between its check and its wait;
    // the eventfd write wakes a leader blocked in epoll_wait.
    std::lock_guard lock(jobs_mutex_);
    stopping_ = true;
  }
  jobs_ready_.notify_all();
  std::uint64_t one = 1;
  (void)::write(wake_fd_, &one, sizeof one);
}

void Reception::watch(Connection& conn, std::uint32_t events) const {
  // A connection in a worker leaves the poll set entirely: a hang-up is
  // reported even without asking and would otherwise spin the loop.
  if (events == 0) {
    if (conn.watched) epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, conn.fd, nullptr);
    conn.watched = false;
    return;
  }
  epoll_event event{};
  event.events = events;
  event.data.fd = conn.fd;
  // ADD the first time and MOD afterwards, as tracked by watched.
  epoll_ctl(epoll_fd_, conn.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, conn.fd, &event);
  conn.watched = true;
}

// Only connections between requests with no buffered bytes qualify, and the earliest deadline
// counts as the longest idle. Returns false when no connection qualifies.
bool Reception::evict_idle() {
  // The connection that has waited longest without starting a request.
  Connection* oldest = nullptr;
  for (auto& [fd, conn] : connections_) {
    if (conn->state == Connection::State::kReading && conn->in.empty() &&
        (oldest == nullptr || conn->deadline < oldest->deadline))
      oldest = conn.get();
  }
  if (oldest == nullptr) return false;
  close_connection(oldest->fd);
  return true;
}

void Reception::accept_all() {
  for (;;) {
    sockaddr_storage remote{};
    socklen_t length = sizeof remote;
    int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&remote), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors: free one idle connection and stop; the pending client stays in the
      // backlog for the next readiness event.
      if (errno == EMFILE || errno == ENFILE) evict_idle();
      return;
    }
    // At the connection cap a new client replaces the longest-idle one, or is closed at once when
    // none is idle.
    if (connections_.size() >= options_.max_connections && !evict_idle()) {
      ::close(fd);
      continue;
    }
    int yes = 1;
    // Answers go out without Nagle delay.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto conn = std::make_unique<Connection>(fd, next_id_++, handler_.limits);
    address_of(remote, conn->peer.remote_ip, conn->peer.remote_port);
    sockaddr_storage local{};
    length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    address_of(local, conn->peer.local_ip, conn->peer.local_port);
    conn->peer.fd = fd;
    // A new connection must start its request within the header deadline.
    conn->deadline = Clock::now() + options_.header_deadline;
    watch(*conn, EPOLLIN);
    connections_.emplace(fd, std::move(conn));
  }
}

void Reception::on_readable(Connection& conn) {
  std::array<char, kReadChunk> buffer{};
  // A bounded read per wake-up keeps one fast sender from starving the rest.
  for (int round = 0; round < 4; ++round) {
    ssize_t n = ::recv(conn.fd, buffer.data(), buffer.size(), 0);
    if (n > 0) {
      // A lingering connection's input is only counted and dropped.
      if (conn.state == Connection::State::kLingering) {
        conn.lingered += static_cast<std::size_t>(n);
        if (conn.lingered > kLingerBytes) return close_connection(conn.fd);
        continue;
      }
      // The first byte of a request starts its header deadline.
      if (conn.in.empty() && !conn.framer.headers_done())
        conn.deadline = Clock::now() + options_.header_deadline;
      conn.in.append(buffer.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // n == 0 is an orderly close by the peer.
    return close_connection(conn.fd);  // closed by the peer, or failed
  }
  // Only a connection waiting for input is framed; bytes read in other states wait in in until
  // after_answer frames them.
  if (conn.state == Connection::State::kReading) advance(conn);
}

void Reception::advance(Connection& conn) {
  if (conn.in.empty()) return;
  RequestFramer::State state = conn.framer.feed(conn.in);
  switch (state) {
    case RequestFramer::State::kNeedMore:
      // The body deadline replaces the header deadline once, when the headers are complete.
      if (conn.framer.headers_done() && !conn.body_phase) {
        conn.body_phase = true;
        conn.deadline = Clock::now() + options_.body_deadline;
      }
      // The interim 100 Continue goes out at most once per request.
      if (conn.framer.expects_continue() && !conn.continue_sent) {
        conn.continue_sent = true;
        (void)send_some(conn.fd, "HTTP/1.1 100 Continue\r\n\r\n");
      }
      return;
    case RequestFramer::State::kComplete: {
      // The request goes to the worker. Only the consumed bytes leave in, so a pipelined next
      // request stays buffered.
      Job job{conn.fd, conn.id, conn.framer.request(), conn.peer};
      conn.in.erase(0, conn.framer.consumed());
      conn.framer = RequestFramer(handler_.limits);
      conn.continue_sent = conn.body_phase = false;
      conn.state = Connection::State::kProcessing;
      // The socket leaves epoll while a worker owns the request.
      watch(conn, 0);
      hand_on(std::move(job));
      return;
    }
    case RequestFramer::State::kTooLarge:
    case RequestFramer::State::kMalformed: {
      // Refusals are written by the leader and always close the connection afterwards.
      int code = state == RequestFramer::State::kTooLarge ? 413 : 400;
      start_writing(conn, handler_.refuse(code, conn.framer.path(), conn.framer.origin()), true);
      return;
    }
  }
}

// Tries to send at once; only what remains waits for EPOLLOUT, under the write deadline.
void Reception::start_writing(Connection& conn, std::string bytes, bool close) {
  conn.out = std::move(bytes);
  conn.out_pos = 0;
  conn.close_after = close;
  conn.state = Connection::State::kWriting;
  conn.deadline = Clock::now() + options_.write_deadline;
  on_writable(conn);
}

void Reception::on_writable(Connection& conn) {
  if (conn.state != Connection::State::kWriting) return;
  ssize_t sent = send_some(conn.fd, std::string_view(conn.out).substr(conn.out_pos));
  if (sent < 0) return close_connection(conn.fd);
  conn.out_pos += static_cast<std::size_t>(sent);
  if (conn.out_pos < conn.out.size()) return watch(conn, EPOLLOUT);
  after_answer(conn);
}

// Releases the answer's memory, then either half-closes and lingers or goes back to reading.
void Reception::after_answer(Connection& conn) {
  conn.out.clear();
  conn.out.shrink_to_fit();
  if (conn.close_after) {
    ::shutdown(conn.fd, SHUT_WR);
    conn.state = Connection::State::kLingering;
    conn.in.clear();
    conn.deadline = Clock::now() + kLingerTime;
    return watch(conn, EPOLLIN);
  }
  conn.state = Connection::State::kReading;
  // An empty buffer gets the idle keep-alive limit; buffered pipelined bytes get the header
  // deadline.
  conn.deadline = Clock::now() + (conn.in.empty() ? options_.idle_keep_alive : options_.header_deadline);
  watch(conn, EPOLLIN);
  advance(conn);  // a pipelined request may already be here
}

void Reception::take_finished() {
  std::vector<Finished> done;
  {
    std::lock_guard lock(finished_mutex_);
    done.swap(finished_);
  }
  for (Finished& item : done) {
    auto it = connections_.find(item.fd);
    // The fd may have been closed and reused by a new connection while the worker ran; a
    // mismatched id skips the stale result.
    if (it == connections_.end() || it->second->id != item.id) continue;
    Connection& conn = *it->second;
    // A fully sent answer goes straight to lingering or reading; otherwise the leader writes the
    // rest.
    if (item.rest.empty() && item.close) {
      conn.close_after = true;
      after_answer(conn);
    } else if (item.rest.empty()) {
      conn.close_after = false;
      after_answer(conn);
    } else {
      start_writing(conn, std::move(item.rest), item.close);
    }
  }
}

void Reception::sweep(Clock::time_point now) {
  std::vector<int> expired;
  for (auto& [fd, conn] : connections_) {
    // A request in a worker is the worker's to finish.
    if (conn->state != Connection::State::kProcessing && now >= conn->deadline) expired.push_back(fd);
  }
  for (int fd : expired) close_connection(fd);
}

void Reception::close_connection(int fd) {
  // Closing drops the socket from the poll set as well.
  ::close(fd);
  connections_.erase(fd);
}

// Called only by the leader.
void Reception::hand_on(Job job) {
  {
    std::lock_guard lock(jobs_mutex_);
    // The leader keeps the first request for itself when a thread waits to
    // take the sockets over and another stays free for the next request;
    // otherwise it queues it and goes on reading.
    if (!kept_ && jobs_.empty() && waiting_ >= 2) {
      kept_ = std::move(job);
      return;
    }
    jobs_.push_back(std::move(job));
  }
  jobs_ready_.notify_one();
}

// Runs on the thread that took the job, outside any lock.
void Reception::answer(Job& job) {
  Answer answer;
  try {
    answer = handler_.handle(job.request, job.peer);
  } catch (const std::exception& error) {
    core::log_line("error", std::string("request failed: ") + error.what());
    // A throwing handler yields no bytes and closes the connection.
    answer = Answer{{}, true};
  }
  // Most answers fit the socket's buffer: send them from here and let the
  // leader only finish what a slow reader leaves.
  ssize_t sent = send_some(job.fd, answer.bytes);
  // A failed send (-1) marks the item to close and leaves rest empty, so take_finished moves the
  // connection to lingering.
  Finished finished{job.fd, job.id, {}, answer.close || sent < 0};
  // A 200000-byte answer of which 150000 fit the socket leaves 50000 for the leader to write.
  if (sent >= 0) finished.rest = answer.bytes.substr(static_cast<std::size_t>(sent));
  {
    std::lock_guard lock(finished_mutex_);
    finished_.push_back(std::move(finished));
  }
  // The eventfd write wakes the leader, which then calls take_finished.
  std::uint64_t one = 1;
  (void)::write(wake_fd_, &one, sizeof one);
}

}  // namespace tolvane::http
