/*
 * Provides the fixtures the hot-update tests share: a scoped environment variable, and a test CA
 * made once with openssl and trusted by the update client. It adds a loopback HTTP or HTTPS server
 * that answers GETs from a path table and logs every request. Also here are in-memory ZIP archives
 * and bundles, shell command and file helpers, and signing keys. The server's handler runs on its
 * own thread and shares the answer table and log with the test thread under one mutex.
 */
#include "update_test_support.h"

#include <httplib.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "hotupdate/update_client.h"

namespace tolvane::testing {
namespace fs = std::filesystem;

// The old value is copied before setenv, since the pointer getenv gave may not survive the change.
// name is kept as a pointer, so the caller's string must outlive the guard.
EnvGuard::EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

// Puts back the saved value, or unsets the variable if there was none.
EnvGuard::~EnvGuard() {
  if (old_) {
    ::setenv(name_, old_->c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

const TestCa& test_ca() {
  // The function-local static runs the lambda once per process, even under concurrent calls; the
  // nested static TempDir keeps the files until exit.
  static const TestCa ca = [] {
    static TempDir dir;
    const fs::path d = dir.path();
    const std::string script =
        "set -e; cd '" + d.string() +
        "'; "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out "
        "ca.pem "
        "-days 2 -subj '/CN=Tolvane Test CA' 2>/dev/null; "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out "
        "server.csr "
        "-subj '/CN=127.0.0.1' 2>/dev/null; "
        "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > ext.cnf; "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
        "-extfile ext.cnf 2>/dev/null";
    const std::string command = "bash -c \"" + script + "\"";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make the test CA");
    TestCa made{d / "ca.pem", d / "server.pem", d / "server.key"};
    // Every update client request made after this trusts the test CA.
    set_update_ca_file(made.ca_pem.string());
    return made;
  }();
  return ca;
}

// mutex guards answers and seen, which the test thread and the server thread both touch.
struct TestServer::Impl {
  std::unique_ptr<httplib::Server> server;
  std::string origin;
  std::thread thread;
  mutable std::mutex mutex;
  std::map<std::string, Answer> answers;
  std::vector<Seen> seen;
};

TestServer::TestServer(Scheme scheme) : impl_(std::make_unique<Impl>()) {
  if (scheme == Scheme::Https) {
    const TestCa& ca = test_ca();
    impl_->server = std::make_unique<httplib::SSLServer>(ca.server_pem.c_str(), ca.server_key.c_str());
  } else {
    impl_->server = std::make_unique<httplib::Server>();
  }
  Impl* impl = impl_.get();
  // Each request is recorded before lookup, so paths without an answer still show in seen() and
  // get a bodiless 404. The raw impl pointer stays valid because the destructor stops and joins
  // the thread before impl_ is freed.
  impl->server->Get(".*", [impl](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(impl->mutex);
    impl->seen.push_back(
        {request.path, request.get_header_value("User-Agent"), request.get_header_value("Accept")});
    const auto it = impl->answers.find(request.path);
    if (it == impl->answers.end()) {
      response.status = 404;
      return;
    }
    response.status = it->second.status;
    response.set_content(it->second.body, "application/octet-stream");
    // Location is only sent when set, for redirect answers.
    if (!it->second.location.empty()) response.set_header("Location", it->second.location);
  });
  // The port is bound before the listening thread starts, so origin() is correct as soon as the
  // constructor returns.
  const int port = impl->server->bind_to_any_port("127.0.0.1");
  if (port <= 0) throw std::runtime_error("test server could not bind");
  impl->origin =
      (scheme == Scheme::Https ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port);
  impl->thread = std::thread([impl] { impl->server->listen_after_bind(); });
}

// stop must come before join, or listen_after_bind never returns.
TestServer::~TestServer() {
  impl_->server->stop();
  impl_->thread.join();
}

std::string TestServer::origin() const {
  return impl_->origin;
}

void TestServer::set(const std::string& path, Answer answer) {
  std::lock_guard lock(impl_->mutex);
  // Setting a path again replaces its answer.
  impl_->answers.insert_or_assign(path, std::move(answer));
}

std::vector<TestServer::Seen> TestServer::seen() const {
  std::lock_guard lock(impl_->mutex);
  // Answers a copy taken under the lock.
  return impl_->seen;
}

std::string make_zip(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  // The source is an empty, growable buffer. zip_source_keep stops zip_close from freeing it, so
  // afterwards it still holds the written archive.
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open_from_source failed");
  zip_source_keep(source);
  for (const auto& entry : entries) {
    // A name ending in '/' with no data becomes a directory entry.
    if (entry.name.ends_with('/') && entry.data.empty()) {
      zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    // The source refers to entry.data without copying or owning it; entries lives until zip_close,
    // which reads it.
    zip_source_t* data = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip_file_add failed: " + entry.name);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
  zip_stat_t st;
  // Reopens the kept source and reads back all st.size bytes of the finished archive.
  zip_source_open(source);
  zip_source_stat(source, &st);
  std::string bytes(st.size, '\0');
  zip_source_read(source, bytes.data(), st.size);
  zip_source_close(source);
  zip_source_free(source);
  return bytes;
}

// The script is stored and the other files are deflated; bundle_zip("7") gives an index.html with
// <title>7</title>.
std::string bundle_zip(std::string_view version, bool with_version_json) {
  std::vector<ZipEntry> entries = {
      {"index.html", "<!doctype html><title>" + std::string(version) + "</title>"},
      {"assets/", ""},
      {"assets/index.abcd1234.js", "console.log('" + std::string(version) + "');", false},
  };
  if (with_version_json)
    entries.push_back({"version.json", "{\"version\":\"" + std::string(version) + "\"}"});
  return make_zip(entries);
}

std::string crash_index_html(std::string_view version) {
  std::string text = "<!-- BEGIN " + std::string(version) + " -->\n";
  // 4000 lines with BEGIN and END markers holding the version, so a reader can tell a whole file
  // from a cut one.
  for (int i = 0; i < 4000; ++i) text += "<p>line " + std::to_string(i) + " of the page</p>\n";
  return text + "<!-- END " + std::string(version) + " -->\n";
}

std::vector<ZipEntry> crash_bundle_entries(std::string_view version) {
  std::string asset(256 * 1024, '\0');
  // Bytes derived from each index, the same on every run and not all alike.
  for (std::size_t i = 0; i < asset.size(); ++i) asset[i] = static_cast<char>((i * 2654435761u) >> 13);
  return {
      {"index.html", crash_index_html(version)},
      {"assets/app.bin", asset, false},
      {"version.json", "{\"version\":\"" + std::string(version) + "\"}"},
  };
}

std::string run_command(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
  char buffer[512];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // A nonzero exit status throws; trailing newlines are then removed.
  if (::pclose(pipe) != 0) throw std::runtime_error("command failed: " + command);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string tool(const char* name) {
  // TOLVANE_SOURCE_DIR comes from the build.
  return std::string(TOLVANE_SOURCE_DIR) + "/tools/" + name;
}

std::string read_file(const fs::path& path) {
  // A file that can't be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, std::string_view content) {
  // Creates missing parent folders and replaces any earlier content.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string TestKey::sign(std::string_view message) const {
  // .value() throws if signing fails.
  return base64_encode(sign_message(secret, message).value());
}

TestKey make_test_key() {
  TestKey key{generate_secret_key().value(), {}};
  // public_setting is base64 of the public key text, the form verify_signature takes as its key.
  key.public_setting = base64_encode(public_key_text(public_part(key.secret)));
  return key;
}

}  // namespace tolvane::testing
