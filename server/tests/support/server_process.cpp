#include "support/server_process.h"

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

namespace tolvane::testing {

ServerProcess::ServerProcess(ServerConfig config) {
  // The log sits beside the database path, so each test directory has its own.
  log_path_ = config.db.string() + ".log";
  // A benchmark may compare another build of the service (the one before a
  // change) by naming it in TOLVANE_SERVER_EXE.
  const char* other = std::getenv("TOLVANE_SERVER_EXE");
  // Port 0 leaves the choice of port to the service, and the real one is read back from the log
  // below. The --db value is db_target when given, otherwise the SQLite path or PostgreSQL URL
  // from test_database.
  std::vector<std::string> args = {other && *other ? other : TOLVANE_SERVER_EXE, "--db",
                                   config.db_target.empty() ? test_database(config.db) : config.db_target,
                                   "--port", "0"};
  if (config.demo) args.emplace_back("--demo");
  args.insert(args.end(), config.extra_args.begin(), config.extra_args.end());

  // A former run's log would still name the former port.
  std::error_code ec;
  // Errors are ignored, since a missing log is the usual case.
  std::filesystem::remove(log_path_, ec);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // In the child, stdout and stderr go to the log that the parent polls. If the log cannot be
  // opened, output stays on the inherited streams and the parent eventually times out.
  if (pid_ == 0) {
    FILE* out = std::fopen(log_path_.c_str(), "w");
    if (out) {
      dup2(fileno(out), STDOUT_FILENO);
      dup2(fileno(out), STDERR_FILENO);
    }
    // Uploads beside the test's database path on every engine, as a SQLite
    // service keeps them by default.
    setenv("TOLVANE_UPLOAD_DIR", (config.db.parent_path() / "uploads").c_str(), 1);
    for (const auto& [name, value] : config.env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the atexit handlers and stdio buffers copied from
    // the parent, and 127 is the usual code for a command that could not run.
    _exit(127);
  }
  // Waits for the line that names the port; gives up when the process dies.
  static const std::regex kListening(R"(listening on http://[^:]+:(\d+)\n)");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::smatch match;
    std::string text = log();
    if (std::regex_search(text, match, kListening)) {
      port_ = std::stoi(match[1]);
      break;
    }
    int status = 0;
    // WNOHANG makes this a non-blocking check. When it reaps the child, pid_ is cleared so stop()
    // neither signals nor waits for a process that is gone.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("tolvane-server exited early:\n" + text);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A throwing constructor runs no destructor, so the still-running child is stopped here by hand
  // before the throw.
  if (port_ == 0) {
    stop();
    throw std::runtime_error("tolvane-server did not report its port:\n" + log());
  }
  client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  // A request that hangs fails after ten seconds and comes back as a no-response envelope instead
  // of blocking the test.
  client_->set_read_timeout(10, 0);
}

ServerProcess::~ServerProcess() {
  stop();
}

int ServerProcess::stop() {
  // Returns -1 when nothing is running, so a second call, including the destructor's, does
  // nothing.
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // Returns the exit status after a normal exit, otherwise 128 plus the signal number, as shells
  // report it; a service killed outright by SIGTERM therefore reads 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Rereads the whole file on each call, so the constructor's loop sees everything the child has
// written so far.
std::string ServerProcess::log() const {
  std::ifstream in(log_path_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// A transport failure leaves status 0 and code -1, with the error in msg. The body is parsed
// without exceptions, so non-JSON becomes a discarded value that fails is_object. It then lands in
// the else branch with its first 200 characters.
Envelope to_envelope(const httplib::Result& result) {
  Envelope envelope;
  if (!result) {
    envelope.msg = "no response: " + httplib::to_string(result.error());
    return envelope;
  }
  envelope.status = result->status;
  auto body = nlohmann::json::parse(result->body, nullptr, false);
  if (body.is_object() && body.contains("code")) {
    envelope.code = body["code"].get<int>();
    envelope.msg = body.value("msg", "");
    envelope.data = body["data"];
  } else {
    envelope.msg = "not an envelope: " + result->body.substr(0, 200);
  }
  return envelope;
}

httplib::Headers auth_headers(const std::string& token) {
  httplib::Headers headers;
  // An empty token sends no Authorization header, for calls made before signing in.
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  return headers;
}

}  // namespace

Envelope ServerProcess::post(const std::string& path, const nlohmann::json& body,
                             const std::string& token) const {
  // A null body is sent as an empty JSON object rather than the text null.
  return post_raw(path, body.is_null() ? "{}" : body.dump(), token);
}

// Sends the body text unchanged, so a test can post malformed or hand-built JSON.
Envelope ServerProcess::post_raw(const std::string& path, const std::string& body,
                                 const std::string& token) const {
  return to_envelope(client_->Post(path.c_str(), auth_headers(token), body, "application/json"));
}

Envelope ServerProcess::get(const std::string& path, const std::string& token) const {
  return to_envelope(client_->Get(path.c_str(), auth_headers(token)));
}

namespace {

db::Params text_params(const std::vector<std::string>& params) {
  return db::Params(params.begin(), params.end());
}

}  // namespace

db::Database& DbPeek::database() const {
  // SQLite is opened per call as the service would see a fresh reader; a
  // PostgreSQL connection is kept, since each one starts a server process.
  if (!testing_on_postgresql() || !handle_) handle_ = open_test_database(db_);
  return *handle_;
}

std::optional<std::string> DbPeek::text(const std::string& sql,
                                        const std::vector<std::string>& params) const {
  auto row = database().query_one(sql, text_params(params));
  if (!row) throw std::runtime_error("bad test SQL: " + row.error());
  // No row, no columns, or a NULL first column all read as nullopt.
  if (!*row || (*row)->values().empty() || std::holds_alternative<std::monostate>((*row)->values()[0]))
    return std::nullopt;
  const db::Value& value = (*row)->values()[0];
  // Integers become decimal text and any other value is taken as a double; integer() parses this
  // text back.
  if (auto* text = std::get_if<std::string>(&value)) return *text;
  if (auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
  return fmt::format("{}", std::get<double>(value));
}

std::int64_t DbPeek::integer(const std::string& sql, const std::vector<std::string>& params) const {
  auto value = text(sql, params);
  // An absent or NULL value reads as 0; text that is not a number makes stoll throw.
  return value ? std::stoll(*value) : 0;
}

void DbPeek::exec(const std::string& sql, const std::vector<std::string>& params) const {
  auto done = database().query(sql, text_params(params));
  // Failures throw, so a broken seeding statement stops the test instead of leaving the data
  // unchanged.
  if (!done) throw std::runtime_error("exec: " + done.error());
}

std::string sign_in(const ServerProcess& server, const std::string& mobile, const std::string& password) {
  Envelope reply = server.post("/api/store/auth/login", {{"mobile", mobile}, {"password", password}});
  // Any non-zero code yields the empty token the header promises.
  if (reply.code != 0) return {};
  return reply.data.value("token", "");
}

std::pair<std::string, std::string> solved_captcha(const ServerProcess& server, const DbPeek& db) {
  Envelope captcha = server.get("/api/captcha/get");
  std::string key = captcha.data.value("key", "");
  // The answer is read straight from the captchas table by key; an unknown key gives an empty
  // answer.
  return {key, db.text("SELECT answer FROM captchas WHERE captcha_key = ?", {key}).value_or("")};
}

std::string request_sms_code(const ServerProcess& server, const DbPeek& db, const std::string& mobile) {
  auto [key, answer] = solved_captcha(server, db);
  Envelope sent =
      server.get("/api/verify/code?mobile=" + mobile + "&captcha_key=" + key + "&captcha=" + answer);
  if (sent.code != 0) return "!" + sent.msg;
  // Takes the newest outbox row for this mobile, so codes sent earlier in the same test are
  // ignored.
  std::string content =
      db.text("SELECT content FROM sms_outbox WHERE mobile = ? ORDER BY id DESC LIMIT 1", {mobile})
          .value_or("");
  std::smatch match;
  static const std::regex kCode(R"((\d{6}))");
  // The first run of six digits in the message is the code. Failure texts start with "!", which no
  // code can.
  return std::regex_search(content, match, kCode) ? match[1].str() : "!no code in outbox";
}

Envelope register_store(const ServerProcess& server, const DbPeek& db, const std::string& mobile,
                        const std::string& store_name, const std::string& password) {
  std::string code = request_sms_code(server, db, mobile);
  // The code is sent even when it is a "!"-prefixed failure text, so the server's refusal shows in
  // the returned envelope. The captcha fields stay empty because the captcha was already used for
  // the SMS request.
  return server.post("/api/store/auth/register", {{"store_name", store_name},
                                                  {"industry_id", 101},
                                                  {"account", ""},
                                                  {"password", password},
                                                  {"mobile", mobile},
                                                  {"captcha_key", ""},
                                                  {"captcha", ""},
                                                  {"verify_code", code}});
}

}  // namespace tolvane::testing
