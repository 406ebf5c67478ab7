#include "credential/credential_store.h"

#include "core/log.h"

namespace tolvane {

namespace {

constexpr std::string_view read_failed = "读取记住的密码失败：";
constexpr std::string_view store_failed = "保存记住的密码失败：";
constexpr std::string_view clear_failed = "清除记住的密码失败：";

// The system stores take C strings: a NUL inside would silently cut the text
// and file the password under another number.
std::optional<std::string> check_text(std::string_view mobile, std::string_view password) {
  if (mobile.find('\0') != std::string_view::npos) return "手机号不能包含空字符";
  if (password.find('\0') != std::string_view::npos) return "密码不能包含空字符";
  return std::nullopt;
}

// The password never reaches the log: only the failure text, which names the
// operation and the system's reason.
std::string failure(std::string_view what, std::string_view system_text) {
  std::string text(what);
  text.append(system_text);
  log_line(text);
  return text;
}

}  // namespace

std::expected<std::optional<std::string>, std::string> CredentialStore::read(std::string_view mobile) {
  if (auto bad = check_text(mobile, {})) return std::unexpected(std::move(*bad));
  auto secret = read_secret(mobile);
  if (!secret) return std::unexpected(failure(read_failed, secret.error()));
  return secret;
}

std::expected<void, std::string> CredentialStore::store(std::string_view mobile, std::string_view password) {
  if (auto bad = check_text(mobile, password)) return std::unexpected(std::move(*bad));
  auto stored = store_secret(mobile, password);
  if (!stored) return std::unexpected(failure(store_failed, stored.error()));
  return {};
}

std::expected<void, std::string> CredentialStore::clear() {
  auto cleared = clear_secret();
  if (!cleared) return std::unexpected(failure(clear_failed, cleared.error()));
  return {};
}

}  // namespace tolvane
