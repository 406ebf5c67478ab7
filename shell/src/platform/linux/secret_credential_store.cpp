#include "platform/linux/secret_credential_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "core/product.h"
#include "credential/system_credential_store.h"

namespace tolvane {

namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct SecretFree {
  void operator()(gchar* secret) const { secret_password_free(secret); }
};
using SecretPtr = std::unique_ptr<gchar, SecretFree>;

const std::string& application() {
  static const std::string value(product::identifier);
  return value;
}

const SecretSchema* schema() {
  static const std::string name = application() + ".RememberedPassword";
  static const SecretSchema value = {
      name.c_str(),
      SECRET_SCHEMA_NONE,
      {
          {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
  };
  return &value;
}

std::string message_of(const ErrorPtr& error) {
  return error && error->message ? error->message : "未知错误";
}

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Storing into a default keyring that is missing or locked makes the Secret
// Service ask the user through a system prompt first; where nobody can
// answer it (no prompter, a virtual display, a remote session) the call
// never returns, and the sign-in page waits for nothing. Remembering a
// password is not worth a system dialog: without an unlocked default
// keyring, storing fails at once.
std::expected<void, std::string> default_collection_usable() {
  GError* raw = nullptr;
  std::unique_ptr<SecretService, ObjectUnref> service(
      secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw));
  ErrorPtr error(raw);
  if (error) return std::unexpected(message_of(error));
  std::unique_ptr<SecretCollection, ObjectUnref> collection(secret_collection_for_alias_sync(
      service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
  error.reset(raw);
  if (error) return std::unexpected(message_of(error));
  if (!collection) return std::unexpected(std::string("系统中没有可用的默认钥匙串"));
  if (secret_collection_get_locked(collection.get())) {
    return std::unexpected(std::string("系统的默认钥匙串已锁定，请先解锁"));
  }
  return {};
}

// Removes every item of this product, whatever number it was stored for.
std::expected<void, std::string> clear_all() {
  GError* raw = nullptr;
  secret_password_clear_sync(schema(), nullptr, &raw, "application", application().c_str(), nullptr);
  ErrorPtr error(raw);
  if (error) return std::unexpected(message_of(error));
  return {};
}

}  // namespace

std::expected<std::optional<std::string>, std::string> SecretCredentialStore::read_secret(
    std::string_view mobile) {
  const std::string account(mobile);
  GError* raw = nullptr;
  SecretPtr secret(secret_password_lookup_sync(schema(), nullptr, &raw, "application", application().c_str(),
                                               "account", account.c_str(), nullptr));
  ErrorPtr error(raw);
  if (error) return std::unexpected(message_of(error));
  if (!secret) return std::nullopt;
  return std::string(secret.get());
}

std::expected<void, std::string> SecretCredentialStore::store_secret(std::string_view mobile,
                                                                     std::string_view password) {
  std::lock_guard lock(mutex_);
  if (auto usable = default_collection_usable(); !usable) return usable;
  // Only one password is ever remembered: a new number replaces the old one.
  if (auto cleared = clear_all(); !cleared) return cleared;
  const std::string account(mobile);
  const std::string secret(password);
  const std::string label = std::string(product::name) + " 记住的登录密码";
  GError* raw = nullptr;
  secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                             &raw, "application", application().c_str(), "account", account.c_str(), nullptr);
  ErrorPtr error(raw);
  if (error) return std::unexpected(message_of(error));
  return {};
}

std::expected<void, std::string> SecretCredentialStore::clear_secret() {
  std::lock_guard lock(mutex_);
  return clear_all();
}

std::unique_ptr<CredentialStore> make_system_credential_store() {
  return std::make_unique<SecretCredentialStore>();
}

}  // namespace tolvane
