/*
 * Wraps a libcurl easy handle for plain GET requests to the update service. create() loads libcurl
 * and makes a handle with fixed redirect, protocol, timeout and user-agent settings and the CA
 * file configured at that moment. get() sets the per-request options, collects the body into a
 * Transfer through on_data, and reports the status, the body and any transfer error. UpdateClient
 * owns its handle and frees it on destruction or move-assignment; a moved-from client holds none.
 * status_text turns a status code into text for error messages.
 */
#include "hotupdate/update_client.h"

#include <fmt/format.h>

#include <map>
#include <mutex>

#include "core/product.h"
#include "hotupdate/curl_api.h"

namespace tolvane {
namespace {

// Guards ca_file, which may be changed while clients are being created elsewhere.
std::mutex ca_mutex;
std::string ca_file;  // empty: the system's authorities

// Copied under the lock, so a client sees one whole path; a later change affects only clients
// created afterwards.
std::string ca_file_now() {
  std::lock_guard lock(ca_mutex);
  return ca_file;
}

std::string_view reason_phrase(long status) {
  static const std::map<long, std::string_view> phrases = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  const auto it = phrases.find(status);
  // Unknown codes answer an empty phrase, so status_text prints the number alone.
  return it == phrases.end() ? std::string_view() : it->second;
}

// Every handle comes from create(), which loaded the library first.
const CurlApi& curl_lib() {
  return **curl_api();
}

// Per-request state handed to libcurl as the write callback's user pointer. It lives on get()'s
// stack for the length of easy_perform.
struct Transfer {
  std::string body;
  const DownloadProgress* progress = nullptr;
  // Makes announce_start call on_start at most once per request.
  bool started = false;
  CURL* curl = nullptr;
};

void announce_start(Transfer& t) {
  if (t.started) return;
  t.started = true;
  if (t.progress == nullptr || !t.progress->on_start) return;
  curl_off_t length = -1;
  curl_lib().easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // An unknown length (libcurl answers -1) and a length of 0 are both reported as 0.
  t.progress->on_start(length > 0 ? static_cast<std::uint64_t>(length) : 0);
}

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  announce_start(t);
  t.body.append(data, n);
  if (t.progress != nullptr && t.progress->on_chunk) t.progress->on_chunk(n);
  // Answering any count other than n would make libcurl abort the transfer.
  return n;
}

std::string error_text(CURLcode code, const char* buffer) {
  // Prefers the detailed message libcurl wrote into the error buffer, falling back to the generic
  // text for the code.
  return buffer[0] != '\0' ? std::string(buffer) : std::string(curl_lib().easy_strerror(code));
}

}  // namespace

std::string status_text(long status) {
  const auto phrase = reason_phrase(status);
  // Example: 404 becomes "404 Not Found", and 499 just "499".
  return phrase.empty() ? fmt::format("{}", status) : fmt::format("{} {}", status, phrase);
}

void set_update_ca_file(std::string pem_file) {
  std::lock_guard lock(ca_mutex);
  ca_file = std::move(pem_file);
}

std::expected<UpdateClient, std::string> UpdateClient::create() {
  const auto lib = curl_api();
  if (!lib) return std::unexpected(lib.error());
  const CurlApi& api = **lib;
  CURL* curl = api.easy_init();
  if (curl == nullptr) return std::unexpected(std::string("无法创建下载会话（curl_easy_init 失败）"));
  const std::string user_agent(product::update_user_agent);
  api.easy_setopt(curl, CURLOPT_USERAGENT, user_agent.c_str());
  api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // The first request and every redirect are limited to http and https, with at most 10 redirects
  // followed.
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which matters when requests run on worker
  // threads.
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, update_connect_timeout_seconds);
  // A speed under 1 byte per second for update_idle_timeout_seconds aborts the transfer, so a
  // stalled connection fails even while the overall limit still has time left.
  api.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, update_idle_timeout_seconds);
  const std::string ca = ca_file_now();
  if (!ca.empty()) api.easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  return UpdateClient(curl);
}

std::expected<HttpResponse, std::string> UpdateClient::get(const std::string& url,
                                                           const DownloadProgress* progress,
                                                           long limit_seconds) {
  const CurlApi& api = curl_lib();
  CURL* curl = static_cast<CURL*>(handle_);
  Transfer transfer;
  transfer.progress = progress;
  transfer.curl = curl;
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_slist* headers = api.slist_append(nullptr, "Accept: */*");
  api.easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Set on every call because the handle is reused; each request carries its own total time limit.
  api.easy_setopt(curl, CURLOPT_TIMEOUT, limit_seconds);
  api.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  api.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = api.easy_perform(curl);
  // The header list and the error buffer are local to this call, so they are detached before being
  // freed. A later get() on the same handle would otherwise hand libcurl freed memory.
  api.easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  api.easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  api.slist_free_all(headers);

  HttpResponse response;
  api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  // Status 0 with an error means no response arrived at all, which is a failure. An error after a
  // status is kept below as body_error, together with whatever body came.
  if (code != CURLE_OK && response.status == 0) return std::unexpected(error_text(code, error_buffer));
  // An empty body never reaches the write callback; the start still counts.
  if (code == CURLE_OK) announce_start(transfer);
  response.body = std::move(transfer.body);
  if (code != CURLE_OK) response.body_error = error_text(code, error_buffer);
  return response;
}

// The moved-from client keeps no handle, so its destructor frees nothing.
UpdateClient::UpdateClient(UpdateClient&& other) noexcept : handle_(other.handle_) {
  other.handle_ = nullptr;
}

UpdateClient& UpdateClient::operator=(UpdateClient&& other) noexcept {
  if (this != &other) {
    // The handle held so far is freed before this client takes over the other's.
    if (handle_ != nullptr) curl_lib().easy_cleanup(static_cast<CURL*>(handle_));
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

UpdateClient::~UpdateClient() {
  if (handle_ != nullptr) curl_lib().easy_cleanup(static_cast<CURL*>(handle_));
}

}  // namespace tolvane
