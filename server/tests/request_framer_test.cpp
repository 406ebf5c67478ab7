// Cutting requests out of a connection's bytes, without a service: what is
// handed on, what is refused, and where the next request starts.
#include <gtest/gtest.h>

#include "http/request_framer.h"

namespace tolvane::http {
namespace {

using State = RequestFramer::State;

// Headers may take at most 256 bytes; a body may take 64 bytes for multipart types and 16 for any
// other. The limit ignores its first argument. So Content-Length 17 is too large, while 40 bytes
// of multipart fits.
const FramerLimits kLimits{.max_header_bytes = 256,
                           .body_limit = [](std::string_view, std::string_view type) {
                             return type.starts_with("multipart/") ? std::size_t{64} : std::size_t{16};
                           }};

// Each case gives its whole input to a fresh framer in one call; the rebuilt request is checked
// only when framing completes.
TEST(RequestFramerTest, FramesOrRefusesEachKindOfRequest) {
  struct Case {
    std::string name, input;
    State state;
    std::string request;  // handed on, when complete
  };
  const std::string post = "POST /api/x HTTP/1.1\r\nHost: h\r\n";
  // The framed request drops Transfer-Encoding, Expect and the chunk trailer, and states the
  // body's length: chunks 3 + A (hex 10) give 13 bytes. A request with no length gets
  // Content-Length 0. The second 9-byte chunk is refused when its size line arrives (9 + 9 > 16).
  // A header block past 256 bytes without its end is malformed rather than awaiting more.
  for (const Case& c : std::vector<Case>{
           {"length", post + "Content-Length: 2\r\n\r\n{}", State::kComplete,
            post + "Content-Length: 2\r\n\r\n{}"},
           {"no length is no body", post + "\r\n", State::kComplete, post + "Content-Length: 0\r\n\r\n"},
           {"chunks decoded, trailer dropped",
            post + "Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\nT: 1\r\n\r\n",
            State::kComplete, post + "Content-Length: 13\r\n\r\nabc0123456789"},
           {"expect header not handed on", post + "Expect: 100-continue\r\nContent-Length: 1\r\n\r\nx",
            State::kComplete, post + "Content-Length: 1\r\n\r\nx"},
           {"declared length over the limit", post + "Content-Length: 17\r\n\r\n", State::kTooLarge, ""},
           {"multipart has the larger limit",
            post + "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 40\r\n\r\n" +
                std::string(40, 'm'),
            State::kComplete,
            post + "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 40\r\n\r\n" +
                std::string(40, 'm')},
           {"chunk announced over the limit", post + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFF\r\n",
            State::kTooLarge, ""},
           {"chunks adding up over the limit",
            post + "Transfer-Encoding: chunked\r\n\r\n9\r\n123456789\r\n9\r\n", State::kTooLarge, ""},
           {"chunked and a length", post + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n",
            State::kMalformed, ""},
           {"other transfer coding", post + "Transfer-Encoding: gzip, chunked\r\n\r\n", State::kMalformed,
            ""},
           {"two different lengths", post + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n",
            State::kMalformed, ""},
           {"length with a sign", post + "Content-Length: +1\r\n\r\n", State::kMalformed, ""},
           {"bad chunk size", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", State::kMalformed, ""},
           {"chunk without its line end", post + "Transfer-Encoding: chunked\r\n\r\n1\r\nabc",
            State::kMalformed, ""},
           {"folded header", post + "X: a\r\n b\r\n\r\n", State::kMalformed, ""},
           {"header block over the limit", "GET / HTTP/1.1\r\nX: " + std::string(300, 'a'), State::kMalformed,
            ""},
           {"not http", "HELLO\r\n\r\n", State::kMalformed, ""},
           {"half a header", "GET / HTTP/1.1\r\nHost: h\r\n", State::kNeedMore, ""},
           {"half a body", post + "Content-Length: 4\r\n\r\nab", State::kNeedMore, ""},
       }) {
    SCOPED_TRACE(c.name);
    RequestFramer framer(kLimits);
    ASSERT_EQ(framer.feed(c.input), c.state);
    if (c.state == State::kComplete) EXPECT_EQ(framer.request(), c.request);
  }
}

// Each call passes the input from its start up to one byte more, until framing is no longer
// waiting for bytes.
TEST(RequestFramerTest, ByteByByteFramesTheSameAndLeavesTheNextRequest) {
  const std::string first =
      "POST /api/x?a=1 HTTP/1.1\r\nOrigin: app://localhost\r\nTransfer-Encoding: "
      "chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n";
  const std::string input = first + "GET / HTTP/1.1\r\n\r\n";
  RequestFramer framer(kLimits);
  State state = State::kNeedMore;
  std::size_t fed = 0;
  while (state == State::kNeedMore && fed < input.size())
    state = framer.feed(std::string_view(input).substr(0, ++fed));
  ASSERT_EQ(state, State::kComplete);
  // Only the first request is consumed, so the GET that follows is left for the next framing.
  EXPECT_EQ(framer.consumed(), first.size());
  // The path excludes the query string.
  EXPECT_EQ(framer.path(), "/api/x");
  EXPECT_EQ(framer.origin(), "app://localhost");
  // The request keeps its query and Origin, while the chunked body becomes two bytes with a
  // Content-Length.
  EXPECT_EQ(framer.request(),
            "POST /api/x?a=1 HTTP/1.1\r\nOrigin: app://localhost\r\nContent-Length: 2\r\n\r\nab");
}

}  // namespace
}  // namespace tolvane::http
