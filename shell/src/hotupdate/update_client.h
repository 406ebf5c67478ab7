#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace tolvane {

// Time limits of every update request. A dead or stalled update host must
// not leave a command or the auto update task hanging, and a host that
// trickles a byte now and then must not either: one limit for connecting,
// one for a transfer that has gone quiet, and one for the whole request.
// The whole-request limit of a package is generous so that a slow line can
// still finish a large download; it stays below the page's bound for a
// download command.
inline constexpr long update_connect_timeout_seconds = 15;
inline constexpr long update_idle_timeout_seconds = 60;
inline constexpr long update_request_limit_seconds = 60;     // manifests and release descriptions
inline constexpr long update_download_limit_seconds = 1200;  // bundles and executables

struct HttpResponse {
  long status = 0;
  std::string body;
  // Set when the status line arrived but reading the body failed.
  std::optional<std::string> body_error;
};

// Download progress: `on_start` once the headers are in (content length, 0
// when the server sends none), then `on_chunk` with each chunk's length.
struct DownloadProgress {
  std::function<void(std::uint64_t content_length)> on_start;
  std::function<void(std::uint64_t chunk_length)> on_chunk;
};

// "503 Service Unavailable": the code and its standard reason phrase.
std::string status_text(long status);

// The HTTP client of the update engine and the self-update: user agent
// "TolvaneStoreAdmin/1.0.6", Accept "*/*", at most 10 redirects. One client
// serves exactly one request; its handle is released with it.
class UpdateClient {
 public:
  // Fails with the library's error text when no client can be made.
  static std::expected<UpdateClient, std::string> create();

  // GET without body or extra headers, given at most `limit_seconds` in
  // all. Fails (with the library's error text) only when no status line
  // arrived.
  std::expected<HttpResponse, std::string> get(const std::string& url,
                                               const DownloadProgress* progress = nullptr,
                                               long limit_seconds = update_request_limit_seconds);

  UpdateClient(UpdateClient&&) noexcept;
  UpdateClient& operator=(UpdateClient&&) noexcept;
  ~UpdateClient();

 private:
  explicit UpdateClient(void* handle) : handle_(handle) {}
  void* handle_;
};

// Trust only the certificate authorities in `pem_file` instead of the
// system's. For the tests' local HTTPS server; the shell never calls it.
void set_update_ca_file(std::string pem_file);

}  // namespace tolvane
