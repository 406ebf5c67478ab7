// Sign-in, sign-out, registration of a new store and password reset.
#include "auth/login_throttle.h"
#include "auth/password.h"
#include "core/clock.h"
#include "core/mobile.h"
#include "modules/account/brands.h"
#include "modules/account/routes.h"
#include "modules/account/users.h"
#include "modules/sms/verify_codes.h"

namespace tolvane::account {

namespace {

using modules::Services;

// A limit in characters. The check in register_store compares bytes with three times this value:
// 50 characters of three bytes each make 150 bytes and pass, while a 51st such character makes 153
// bytes and is refused.
constexpr std::size_t kMaxStoreName = 50;
// Longer than any mobile anyone types; keeps junk out of the failure counts.
constexpr std::size_t kMaxMobileTyped = 32;

// Shared by registration and password reset. An empty password gets its own message first; after
// that, any size outside 6 to 20 bytes is refused. nullopt means the password is acceptable.
std::optional<http::ApiError> check_new_password(const std::string& password) {
  if (password.empty()) return http::ApiError{http::kBadRequest, "密码不能为空"};
  if (password.size() < 6 || password.size() > 20)
    return http::ApiError{http::kBadRequest, "密码长度为6-20位"};
  return std::nullopt;
}

// The outer error is a database failure already turned into an internal-error reply. An empty
// optional inside means no user holds the mobile, which login and reset read as unknown and
// register reads as free.
std::expected<std::optional<db::Row>, http::ApiError> user_by_mobile(db::Database& db,
                                                                     const std::string& mobile) {
  auto row = db.query_one("SELECT id, store_id, password_hash, status FROM users WHERE mobile = ?", {mobile});
  if (!row) return http::internal_error(row.error());
  return std::move(*row);
}

http::ApiResult login(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::string mobile(core::trim(f.text("mobile")));
  std::string password = f.text("password");
  if (auto e = f.error()) return std::unexpected(*e);
  if (mobile.empty() || password.empty()) return http::bad_request("请输入手机号和密码");
  // Same message as a wrong password, so the reply does not reveal which input was off.
  if (mobile.size() > kMaxMobileTyped) return http::bad_request("手机号或密码错误");
  const auth::LoginThrottle throttle;
  std::int64_t now = core::now_ms();
  // The throttle runs before the user lookup, so a refused request costs no password check. The
  // outer error is a database failure; a value inside is the message sent with the
  // too-many-requests status.
  auto refused = throttle.refusal(services.db, mobile, ctx.remote_address(), now);
  if (!refused) return http::internal_error(refused.error());
  if (*refused) return http::fail(http::kTooManyRequests, **refused);
  auto user = user_by_mobile(services.db, mobile);
  if (!user) return std::unexpected(user.error());
  // hash stays empty when no user holds the mobile. The verify call still runs with it, so an
  // unknown mobile goes through the same step as a wrong password.
  std::optional<std::string> hash;
  if (*user) hash = (*user)->text("password_hash");
  if (!auth::verify_password_or_decoy(hash, password)) {
    // A failure is counted against both the mobile and the remote address.
    if (auto noted = throttle.record_failure(services.db, mobile, ctx.remote_address(), now); !noted)
      return http::internal_error(noted.error());
    return http::bad_request("手机号或密码错误");
  }
  // Counts are cleared before the status check, so a right password on a closed or stopped account
  // still resets them.
  if (auto cleared = throttle.record_success(services.db, mobile); !cleared)
    return http::internal_error(cleared.error());
  // Status 1 is active. Status 2 is the closed state that remove_employee writes. Any other value,
  // such as 0 for a disabled employee, gets the stopped message.
  if (std::int64_t status = (*user)->integer("status"); status != 1)
    return http::fail(http::kForbidden, status == 2 ? "该账号已注销" : "账号已被停用，请联系管理员");
  // The session starts in the user's own store; switch_store can move it later.
  auto token = services.sessions.issue(services.db, (*user)->integer("id"), (*user)->integer("store_id"));
  if (!token) return std::unexpected(token.error());
  return nlohmann::json{{"token", *token}};
}

// Ends only the session whose token made this request and answers with a null body. reset_password
// is the path that ends all of a user's sessions.
http::ApiResult logout(Services& services, http::RequestContext& ctx) {
  if (auto revoked = services.sessions.revoke(ctx.caller().token_hash); !revoked)
    return std::unexpected(revoked.error());
  return nullptr;
}

// Checks run from cheapest to most costly: form types, name, industry, mobile format, password, an
// existing user, and only then the SMS code.
http::ApiResult register_store(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::string store_name(core::trim(f.optional_text("store_name")));
  std::optional<std::int64_t> industry_id = f.optional_integer("industry_id");
  std::string mobile(core::trim(f.optional_text("mobile")));
  std::string password = f.optional_text("password");
  std::string verify_code(core::trim(f.optional_text("verify_code")));
  f.optional_text("account");  // the form always sends it empty; only its type is checked
  if (auto e = f.error()) return std::unexpected(*e);

  if (store_name.empty()) return http::bad_request("店名不能为空");
  if (store_name.size() > kMaxStoreName * 3) return http::bad_request("店名不能超过50个字");
  if (!industry_id) return http::bad_request("请选择门店类型");
  // The industry id must name an existing row. A missing id and an unknown id get the same
  // message.
  auto industry = services.db.query_one("SELECT id FROM industries WHERE id = ?", {*industry_id});
  if (!industry) return http::internal_error(industry.error());
  if (!*industry) return http::bad_request("请选择门店类型");
  if (!core::is_mobile(mobile)) return http::bad_request("请输入正确的手机号");
  if (auto e = check_new_password(password)) return std::unexpected(*e);
  auto existing = user_by_mobile(services.db, mobile);
  if (!existing) return std::unexpected(existing.error());
  if (*existing) return http::bad_request("该手机号已注册，请直接登录");
  // The code is spent only after every earlier check passes, so a form error leaves it usable. It
  // is already spent if the transaction below refuses or fails.
  if (auto checked = sms::consume_verify_code(services.db, mobile, verify_code); !checked)
    return std::unexpected(checked.error());

  auto hash = auth::hash_password(password);
  if (!hash) return http::internal_error(hash.error());
  std::optional<http::ApiError> refused;
  std::string token;
  // The mobile is checked again inside the transaction because another registration may have taken
  // it since the check above. In that case refused is set and the lambda returns success with
  // nothing written. The tenant and its first session go through the same tx.
  auto created = services.db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    auto again = tx.query_one("SELECT id FROM users WHERE mobile = ?", {mobile});
    if (!again) return std::unexpected(again.error());
    if (*again) {
      refused = http::ApiError{http::kBadRequest, "该手机号已注册，请直接登录"};
      return {};
    }
    auto tenant = create_tenant(tx, store_name, industry_id, mobile, *hash, "店长");
    if (!tenant) return std::unexpected(tenant.error());
    auto issued = services.sessions.issue(tx, tenant->owner_id, tenant->store_id);
    if (!issued) return std::unexpected(issued.error().msg);
    token = std::move(*issued);
    return {};
  });
  // A database error is reported before refused, which only matters once the transaction itself
  // succeeded.
  if (!created) return http::internal_error(created.error());
  if (refused) return std::unexpected(*refused);
  return nlohmann::json{{"token", token}};
}

// Unlike login, an unknown mobile gets its own "not registered" reply, and it comes before the SMS
// code is spent.
http::ApiResult reset_password(Services& services, http::RequestContext& ctx) {
  http::Fields f = ctx.body();
  std::string mobile(core::trim(f.optional_text("mobile")));
  std::string password = f.optional_text("password");
  std::string verify_code(core::trim(f.optional_text("verify_code")));
  // These fields are read only so that a wrong type in them is still reported as a form error, as
  // in register_store.
  f.optional_text("store_name");
  f.optional_text("account");
  f.optional_integer("industry_id");
  if (auto e = f.error()) return std::unexpected(*e);

  if (!core::is_mobile(mobile)) return http::bad_request("请输入正确的手机号");
  if (auto e = check_new_password(password)) return std::unexpected(*e);
  auto user = user_by_mobile(services.db, mobile);
  if (!user) return std::unexpected(user.error());
  if (!*user) return http::bad_request("该手机号未注册");
  if (auto checked = sms::consume_verify_code(services.db, mobile, verify_code); !checked)
    return std::unexpected(checked.error());
  auto hash = auth::hash_password(password);
  if (!hash) return http::internal_error(hash.error());
  std::int64_t user_id = (*user)->integer("id");
  // A new password ends every session that the old one opened.
  auto done = services.db.transaction([&](db::Database& tx) -> std::expected<void, std::string> {
    auto updated = tx.query("UPDATE users SET password_hash = ? WHERE id = ?", {*hash, user_id});
    if (!updated) return std::unexpected(updated.error());
    // Runs in the same tx as the password update, so the new hash and the ended sessions are
    // committed together.
    if (auto revoked = services.sessions.revoke_all(tx, user_id); !revoked)
      return std::unexpected(revoked.error().msg);
    return {};
  });
  if (!done) return http::internal_error(done.error());
  return nullptr;
}

}  // namespace

// bind wraps each handler in a router callback that holds services by reference, so services must
// outlive the router. Login, register and reset are public; logout and info need a session.
void register_auth_routes(http::Router& router, Services& services) {
  using http::Access;
  auto bind = [&services](http::ApiResult (*handler)(Services&, http::RequestContext&)) {
    return [&services, handler](http::RequestContext& ctx) { return handler(services, ctx); };
  };
  router.post("/api/store/auth/login", Access::kPublic, bind(login));
  router.post("/api/store/auth/logout", Access::kSignedIn, bind(logout));
  router.post("/api/store/auth/register", Access::kPublic, bind(register_store));
  router.post("/api/store/auth/reset-password", Access::kPublic, bind(reset_password));
  // Returns the caller's user record for the store the session is in.
  router.post("/api/store/auth/info", Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return user_record(services.db, ctx.caller()); });
}

}  // namespace tolvane::account
