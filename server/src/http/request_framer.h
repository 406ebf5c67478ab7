#pragma once
// Cuts one HTTP/1.1 request out of the bytes a connection has sent so far,
// before any worker or handler sees it. It bounds the header block, refuses
// a declared body over the route's limit at once, decodes a chunked body and
// stops at the limit, and hands on the request in one plain form (headers,
// then a Content-Length body) so the handler side never reads from the
// network itself.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tolvane::http {

struct FramerLimits {
  std::size_t max_header_bytes = std::size_t{64} * 1024;
  // The body limit of a request, from its path and Content-Type.
  std::function<std::size_t(std::string_view path, std::string_view content_type)> body_limit;
};

class RequestFramer {
 public:
  enum class State {
    kNeedMore,  // nothing decided yet: read more bytes
    kComplete,  // request() holds the request; consumed() bytes belong to it
    kTooLarge,  // the body would exceed its limit
    kMalformed  // not a request this service will read
  };

  explicit RequestFramer(const FramerLimits& limits) : limits_(&limits) {}

  // Looks at the connection's buffered input (always from the start of this
  // request; earlier calls' work is kept, so each byte is scanned once).
  State feed(std::string_view input);

  // Once the header block is read:
  bool headers_done() const { return phase_ != Phase::kHeaders; }
  const std::string& path() const { return path_; }
  const std::string& origin() const { return origin_; }
  // The client waits for "100 Continue" before sending its body.
  bool expects_continue() const { return expects_continue_; }

  // Once kComplete:
  const std::string& request() const { return normalized_; }
  std::size_t consumed() const { return consumed_; }

 private:
  enum class Phase { kHeaders, kFixedBody, kChunkSize, kChunkData, kChunkDataEnd, kTrailers, kDone };
  State parse_headers(std::string_view head);
  State step(std::string_view input);
  State finish(std::size_t consumed);

  const FramerLimits* limits_;
  Phase phase_ = Phase::kHeaders;
  std::size_t scan_ = 0;  // where the next look at the input starts
  std::string path_;
  std::string origin_;
  bool expects_continue_ = false;
  std::size_t limit_ = 0;
  std::size_t body_start_ = 0;
  std::size_t content_length_ = 0;
  std::size_t chunk_left_ = 0;
  std::size_t trailer_start_ = 0;
  std::string head_;  // request line and headers as they will be handed on
  std::string body_;
  std::string normalized_;
  std::size_t consumed_ = 0;
};

}  // namespace tolvane::http
