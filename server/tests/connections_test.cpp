// Slow, idle and greedy clients: the service keeps answering everyone else,
// and a body over the limit is refused before it is read whole.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/server_process.h"

namespace tolvane::testing {
namespace {

// A raw loopback socket, for clients no HTTP library would be.
class RawClient {
 public:
  // Opens a TCP socket to loopback on the given port and records whether the connect worked. The
  // 5-second receive timeout keeps `read_all` from blocking forever.
  explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval timeout{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~RawClient() { ::close(fd_); }
  // The client owns `fd_`. A copy would close the same descriptor twice.
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  // Loops because `send` may take only part of the bytes. `MSG_NOSIGNAL` turns a write to a closed
  // peer into a failed return instead of a SIGPIPE that would end the test process.
  bool send_all(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Everything until the peer closes (or 5 s of silence).
  std::string read_all() {
    std::string answer;
    char buffer[4096];
    for (;;) {
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      // `recv` returns 0 when the peer closes and −1 when the timeout runs out. Either way, what
      // arrived so far is returned.
      if (n <= 0) return answer;
      answer.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

class ConnectionsTest : public ::testing::Test {
 protected:
  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
};

TEST_F(ConnectionsTest, SlowAndIdleClientsLeaveTheServiceAnswering) {
  // More half-sent requests and idle keep-alive connections than there are
  // workers; none of them may hold one.
  std::vector<std::unique_ptr<RawClient>> crowd;
  // 100 iterations leave 200 open connections.
  for (int i = 0; i < 100; ++i) {
    auto slow = std::make_unique<RawClient>(server.port());
    ASSERT_TRUE(slow->connected());
    // The headers never end, because the blank line is missing.
    ASSERT_TRUE(slow->send_all("POST /api/store/auth/login HTTP/1.1\r\nHost: x\r\n"));
    crowd.push_back(std::move(slow));
    auto body_pending = std::make_unique<RawClient>(server.port());
    // The headers are complete but only 1 of the 50 declared body bytes is sent.
    ASSERT_TRUE(body_pending->send_all("POST /api/store/auth/login HTTP/1.1\r\nContent-Length: 50\r\n\r\n{"));
    crowd.push_back(std::move(body_pending));
  }
  // Each of three fresh clients must get a 200 within 5 seconds while the crowd is still
  // connected.
  for (int i = 0; i < 3; ++i) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(5, 0);
    client.set_connection_timeout(5, 0);
    auto answer = client.Get("/api/captcha/get");
    ASSERT_TRUE(answer) << "no answer while slow clients are connected";
    EXPECT_EQ(answer->status, 200);
  }
}

TEST_F(ConnectionsTest, PostWithoutLengthHasNoBodyAndIsAnsweredAtOnce) {
  RawClient client(server.port());
  // With neither `Content-Length` nor chunking, the body is empty. The server answers the missing
  // field at once instead of waiting.
  ASSERT_TRUE(client.send_all("POST /api/store/auth/login HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  std::string answer = client.read_all();
  EXPECT_NE(answer.find("缺少参数 mobile"), std::string::npos) << answer;
}

TEST_F(ConnectionsTest, ChunkedBodyOverTheLimitIsRefusedBeforeItIsRead) {
  for (const char* path : {"/api/store/auth/login", "/api/store/member/import", "/api/store/upload"}) {
    SCOPED_TRACE(path);
    RawClient client(server.port());
    ASSERT_TRUE(client.send_all(std::string("POST ") + path +
                                " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
    // Up to 64 MB in 1 MB chunks; the service must stop taking them long
    // before the end.
    std::atomic<std::size_t> sent{0};
    std::thread sender([&] {
      // The hex chunk size 100000 equals the 0x100000 bytes that follow.
      std::string chunk = "100000\r\n" + std::string(0x100000, 'a') + "\r\n";
      // Stops early once `send` fails, meaning the server has closed the connection.
      for (int i = 0; i < 64 && client.send_all(chunk); ++i) sent += 0x100000;
    });
    // Reads on this thread while the sender keeps pushing, until the server closes.
    std::string answer = client.read_all();
    sender.join();
    EXPECT_NE(answer.find("\"code\":413"), std::string::npos) << answer.substr(0, 300);
    // Fewer than 48 of the 64 chunks were accepted.
    EXPECT_LT(sent.load(), std::size_t{48} * 0x100000);
  }
}

TEST_F(ConnectionsTest, DeclaredLengthOverTheLimitIsRefusedWithoutReading) {
  RawClient client(server.port());
  ASSERT_TRUE(
      client.send_all("POST /api/store/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 800000000\r\n\r\n"));
  std::string answer = client.read_all();
  EXPECT_NE(answer.find("请求内容过大"), std::string::npos) << answer;
}

TEST_F(ConnectionsTest, ChunkedBodyWithinTheLimitAndPipelinedRequestsAreServed) {
  RawClient client(server.port());
  std::string body = R"({"mobile":"13800000000","password":"wrong-one"})";
  std::string chunked =
      "POST /api/store/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Splits the body into two chunks: the first 5 bytes, then the rest with its length in hex.
  chunked += "5\r\n" + body.substr(0, 5) + "\r\n";
  char size[16];
  std::snprintf(size, sizeof size, "%zx", body.size() - 5);
  chunked += std::string(size) + "\r\n" + body.substr(5) + "\r\n0\r\n\r\n";
  std::string second = "GET /api/captcha/get HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  // A second request sent right behind the chunked one, on the same connection.
  ASSERT_TRUE(client.send_all(chunked + second));
  std::string answer = client.read_all();
  // The first answer is the login refusal, the second the captcha image.
  EXPECT_NE(answer.find("密码"), std::string::npos) << answer;
  EXPECT_NE(answer.find("data:image/png;base64"), std::string::npos) << answer;
}

}  // namespace
}  // namespace tolvane::testing
