#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hotupdate/signature.h"
#include "temp_dir.h"

namespace tolvane::testing {

// Sets (or, with nullopt, unsets) an environment variable for its lifetime.
class EnvGuard {
 public:
  EnvGuard(const char* name, std::optional<std::string> value);
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A certificate authority and a server certificate for 127.0.0.1, made with
// the openssl tool once per test process. The update client is told to
// trust the authority.
struct TestCa {
  std::filesystem::path ca_pem;
  std::filesystem::path server_pem;
  std::filesystem::path server_key;
};
const TestCa& test_ca();

// A local HTTP or HTTPS server answering GETs from a table of paths.
class TestServer {
 public:
  enum class Scheme { Http, Https };
  struct Answer {
    Answer(int status_code, std::string content, std::string redirect = {})
        : status(status_code), body(std::move(content)), location(std::move(redirect)) {}
    int status;
    std::string body;
    std::string location;  // for redirects
  };
  struct Seen {
    std::string path;
    std::string user_agent;
    std::string accept;
  };

  explicit TestServer(Scheme scheme);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // "https://127.0.0.1:PORT"
  std::string origin() const;
  void set(const std::string& path, Answer answer);
  std::vector<Seen> seen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A ZIP archive made in memory.
struct ZipEntry {
  std::string name;
  std::string data;
  bool deflate = true;
};
std::string make_zip(const std::vector<ZipEntry>& entries);

// A small bundle archive: index.html, an asset and (optionally) version.json.
std::string bundle_zip(std::string_view version, bool with_version_json = true);

// The bundle the crash test installs over and over: an index.html large
// enough to be caught half-written, whose text begins and ends with the
// version, and a stored asset.
std::string crash_index_html(std::string_view version);
std::vector<ZipEntry> crash_bundle_entries(std::string_view version);

// Runs a shell command, expecting success; answers its standard output
// without trailing line breaks.
std::string run_command(const std::string& command);

// The repository's tools/<name>.
std::string tool(const char* name);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view content);

// A fresh Ed25519 key pair and the public key as the shell's setting.
struct TestKey {
  SecretKey secret;
  std::string public_setting;
  std::string sign(std::string_view message) const;  // base64 of the text form
};
TestKey make_test_key();

}  // namespace tolvane::testing
