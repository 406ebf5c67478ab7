/*
 * Turns the bytes one connection has buffered into one normalized request through a phase machine.
 * feed keeps calling step until a step neither moves scan_ nor changes phase_. step reads the
 * header block once, then either waits for a fixed body or walks chunk-size line, chunk data, its
 * CRLF and finally the trailers. parse_headers checks the request line and headers, drops
 * Transfer-Encoding, Content-Length and Expect, and copies every other header into head_. finish
 * joins head_, a fresh Content-Length and the decoded body. Every offset counts from the request's
 * first byte, so each call must pass the input from there.
 */
#include "http/request_framer.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace tolvane::http {

namespace {

constexpr std::string_view kCrlf = "\r\n";
// A chunk-size line (size plus extensions) longer than this without its CRLF is refused as
// malformed.
constexpr std::size_t kMaxChunkLine = 1024;
// Bounds the whole trailer block, counted from the line after the zero-size chunk.
constexpr std::size_t kMaxTrailerBytes = std::size_t{8} * 1024;

// ASCII case-insensitive equality, so "content-LENGTH" matches and "CHUNKED" counts as chunked.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Strips only spaces and tabs, the optional whitespace around a header value.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The HTTP token characters; method names and header names must consist only of these.
bool is_token_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// At most 18 digits keeps the value below 10^18, so a 64-bit size_t cannot overflow; a sign, a
// space or an empty value is refused, e.g. "+5" or "5 ".
std::optional<std::size_t> decimal(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return value;
}

// Reads the hex digits before the first ';', space or tab and ignores chunk extensions; 15 digits
// is at most 60 bits, so no overflow. Example: "1a;x=y" gives 26.
std::optional<std::size_t> chunk_size(std::string_view line) {
  std::size_t end = line.find_first_of("; \t");
  std::string_view digits = line.substr(0, end);
  if (digits.empty() || digits.size() > 15) return std::nullopt;
  std::size_t value = 0;
  for (char c : digits) {
    int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                            : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::size_t>(digit);
  }
  return value;
}

}  // namespace

// `head` is the request line and headers, each ending in CRLF, without the closing blank line.
RequestFramer::State RequestFramer::parse_headers(std::string_view head) {
  std::size_t line_end = head.find(kCrlf);
  std::string_view request_line = head.substr(0, line_end);
  std::size_t first_space = request_line.find(' ');
  std::size_t last_space = request_line.rfind(' ');
  // Splits at the first and the last space; "GET /a b HTTP/1.1" leaves the target "/a b", which
  // the next check refuses for its space.
  if (first_space == std::string_view::npos || first_space == 0 || last_space == first_space)
    return State::kMalformed;
  std::string_view method = request_line.substr(0, first_space);
  std::string_view target = request_line.substr(first_space + 1, last_space - first_space - 1);
  std::string_view version = request_line.substr(last_space + 1);
  if (!std::all_of(method.begin(), method.end(), is_token_char) || target.empty() ||
      target.find(' ') != std::string_view::npos || (version != "HTTP/1.1" && version != "HTTP/1.0"))
    return State::kMalformed;
  // The query string is cut off, so routing sees only the path.
  path_ = std::string(target.substr(0, target.find('?')));
  head_.assign(request_line);
  head_ += kCrlf;

  bool chunked = false;
  std::optional<std::size_t> length;
  std::string content_type;
  std::size_t pos = line_end + kCrlf.size();
  // Every line ends in CRLF because `head` does, so find never misses inside this loop.
  while (pos < head.size()) {
    std::size_t end = head.find(kCrlf, pos);
    std::string_view line = head.substr(pos, end - pos);
    pos = end + kCrlf.size();
    std::size_t colon = line.find(':');
    // Folded continuation lines and nameless headers are refused: two
    // readers must never disagree on where a request ends.
    if (colon == std::string_view::npos || colon == 0 ||
        !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), is_token_char))
      return State::kMalformed;
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim(line.substr(colon + 1));
    if (same_name(name, "Transfer-Encoding")) {
      // Only the single value "chunked" is read; "gzip, chunked" or a second header is refused,
      // and the header is not passed on.
      if (!same_name(value, "chunked") || chunked) return State::kMalformed;
      chunked = true;
      continue;
    }
    if (same_name(name, "Content-Length")) {
      auto parsed = decimal(value);
      // A repeated Content-Length with the same value is accepted, a different one refused; it is
      // dropped because finish writes its own.
      if (!parsed || (length && *length != *parsed)) return State::kMalformed;
      length = parsed;
      continue;
    }
    if (same_name(name, "Expect")) {
      // Consumed, not passed on; the last Expect header decides.
      expects_continue_ = same_name(value, "100-continue");
      continue;
    }
    // Content-Type and Origin are remembered and still passed on below.
    if (same_name(name, "Content-Type")) content_type = value;
    if (same_name(name, "Origin")) origin_ = value;
    head_.append(line);
    head_ += kCrlf;
  }
  if (chunked && length) return State::kMalformed;
  // Without a body_limit callback the limit is 0, so any body is refused as too large.
  limit_ = limits_->body_limit ? limits_->body_limit(path_, content_type) : 0;
  if (chunked) {
    phase_ = Phase::kChunkSize;
    return State::kNeedMore;
  }
  // No length and no chunks: the request has no body, whatever its method.
  content_length_ = length.value_or(0);
  // A declared body over the limit is refused before any body byte is read.
  if (content_length_ > limit_) return State::kTooLarge;
  // Asking for 100 Continue only matters when a body follows.
  expects_continue_ = expects_continue_ && content_length_ > 0;
  phase_ = Phase::kFixedBody;
  return State::kNeedMore;
}

// One step handles one piece, so a request that arrived whole completes in one call; a step with
// no progress means more bytes are needed.
RequestFramer::State RequestFramer::feed(std::string_view input) {
  for (;;) {
    std::size_t before = scan_;
    Phase phase_before = phase_;
    State state = step(input);
    if (state != State::kNeedMore) return state;
    if (scan_ == before && phase_ == phase_before) return State::kNeedMore;
  }
}

RequestFramer::State RequestFramer::step(std::string_view input) {
  switch (phase_) {
    case Phase::kHeaders: {
      // Starts three bytes back so a "\r\n\r\n" split across two reads is still found; earlier
      // bytes are known not to hold it.
      std::size_t from = scan_ > 3 ? scan_ - 3 : 0;
      std::size_t end = input.find("\r\n\r\n", from);
      if (end == std::string_view::npos) {
        scan_ = input.size();
        // No terminator yet; once more than max_header_bytes are buffered the block can never fit.
        return input.size() > limits_->max_header_bytes ? State::kMalformed : State::kNeedMore;
      }
      if (end + 4 > limits_->max_header_bytes) return State::kMalformed;
      // end + 2 keeps the last header's CRLF; scan_ moves even when parsing fails, since the
      // returned state decides.
      State state = parse_headers(input.substr(0, end + 2));
      body_start_ = scan_ = end + 4;
      return state;
    }
    case Phase::kFixedBody:
      // Waits for the whole body; bytes after it, such as a pipelined request, are left out of
      // consumed.
      if (input.size() - body_start_ < content_length_) return State::kNeedMore;
      body_.assign(input.substr(body_start_, content_length_));
      return finish(body_start_ + content_length_);
    case Phase::kChunkSize:
    case Phase::kTrailers: {
      std::size_t end = input.find(kCrlf, scan_);
      std::size_t limit = phase_ == Phase::kChunkSize ? kMaxChunkLine : kMaxTrailerBytes;
      if (end == std::string_view::npos)
        return input.size() - scan_ > limit ? State::kMalformed : State::kNeedMore;
      std::string_view line = input.substr(scan_, end - scan_);
      scan_ = end + kCrlf.size();
      if (phase_ == Phase::kTrailers) {
        // An empty line ends the trailers; trailer lines are read but never passed on.
        if (line.empty()) return finish(scan_);
        return scan_ - trailer_start_ > kMaxTrailerBytes ? State::kMalformed : State::kNeedMore;
      }
      auto size = chunk_size(line);
      if (!size) return State::kMalformed;
      // Compared as the room left rather than a sum: each accepted chunk keeps body_ within
      // limit_, so the subtraction cannot wrap. Limit 100, body 90, chunk "10" (16) is refused.
      if (*size > limit_ - body_.size()) return State::kTooLarge;
      chunk_left_ = *size;
      // trailer_start_ only matters after the zero-size chunk, which starts the trailers.
      phase_ = *size == 0 ? Phase::kTrailers : Phase::kChunkData;
      trailer_start_ = scan_;
      return State::kNeedMore;
    }
    case Phase::kChunkData: {
      // Takes what has arrived, possibly part of the chunk; with nothing new, take is 0 and feed
      // stops for more input.
      std::size_t take = std::min(chunk_left_, input.size() - scan_);
      body_.append(input.substr(scan_, take));
      scan_ += take;
      chunk_left_ -= take;
      if (chunk_left_ == 0) phase_ = Phase::kChunkDataEnd;
      return State::kNeedMore;
    }
    case Phase::kChunkDataEnd:
      if (input.size() - scan_ < kCrlf.size()) return State::kNeedMore;
      // Chunk data must be followed by exactly CRLF.
      if (input.substr(scan_, kCrlf.size()) != kCrlf) return State::kMalformed;
      scan_ += kCrlf.size();
      phase_ = Phase::kChunkSize;
      return State::kNeedMore;
    // Further calls after completion answer kComplete again.
    case Phase::kDone: return State::kComplete;
  }
  return State::kMalformed;
}

// The Content-Length comes from the decoded body, so a chunked body of 26 bytes reaches the
// handler as "Content-Length: 26"; body_'s memory is freed once copied.
RequestFramer::State RequestFramer::finish(std::size_t consumed) {
  normalized_ = head_;
  normalized_ += "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n";
  normalized_ += body_;
  body_.clear();
  body_.shrink_to_fit();
  consumed_ = consumed;
  phase_ = Phase::kDone;
  return State::kComplete;
}

}  // namespace tolvane::http
