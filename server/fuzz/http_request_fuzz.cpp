// Whole requests as the network brings them: the reception's framing
// (header block, lengths, chunks, limits) and then the parsing and routing
// a worker does, multipart uploads included.
#include <cstddef>
#include <cstdint>
#include <string>

#include "http/http_server.h"
#include "http/request_framer.h"
#include "http/router.h"

namespace {

tolvane::http::HttpServer& server() {
  static tolvane::http::Router router = [] {
    tolvane::http::Router r;
    r.post("/api/upload", tolvane::http::Access::kPublic,
           [](tolvane::http::RequestContext& ctx) -> tolvane::http::ApiResult {
             auto file = ctx.file("file");
             return nlohmann::json{{"size", file ? file->content.size() : 0},
                                   {"text", ctx.body().optional_text("a")}};
           });
    return r;
  }();
  static tolvane::http::HttpServer instance(tolvane::http::HttpOptions{}, router);
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tolvane::http::FramerLimits limits{
      .max_header_bytes = 4096, .body_limit = [](std::string_view, std::string_view type) -> std::size_t {
        return type.starts_with("multipart/") ? 8192 : 2048;
      }};
  std::string input(reinterpret_cast<const char*>(data), size);
  tolvane::http::RequestFramer framer(limits);
  if (framer.feed(input) != tolvane::http::RequestFramer::State::kComplete) return 0;
  if (framer.consumed() > input.size()) __builtin_trap();
  // Bytes arriving in two reads must frame the same request as in one.
  tolvane::http::RequestFramer split(limits);
  auto first = split.feed(std::string_view(input).substr(0, size / 2));
  if (first == tolvane::http::RequestFramer::State::kNeedMore) first = split.feed(input);
  if (first != tolvane::http::RequestFramer::State::kComplete || split.request() != framer.request() ||
      split.consumed() != framer.consumed())
    __builtin_trap();
  tolvane::http::Peer peer{
      .fd = -1, .remote_ip = "127.0.0.1", .remote_port = 1, .local_ip = "127.0.0.1", .local_port = 2};
  (void)server().handle(framer.request(), peer);
  return 0;
}
