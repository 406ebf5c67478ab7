/*
 * Drives the hot update of the UI bundle. It fetches the JSON manifest from the update base,
 * decides whether the manifest applies to the active bundle and the shell version, downloads the
 * archive, checks its digest and signature, installs it on the blocking pool and switches
 * FrontendState to it. check_frontend_update only answers whether an update is offered;
 * download_and_activate repeats the fetch and carries it through to activation. rollback_frontend
 * undoes the switch by removing current.json. Downloads run unlocked and may overlap, but the
 * version recheck and the install run under install_mutex.
 */
#include "hotupdate/engine.h"

#include <fmt/format.h>

#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>

#include "core/log.h"
#include "core/product.h"
#include "frontend/bundle_selection.h"
#include "frontend/semver.h"
#include "frontend/version.h"
#include "hotupdate/bundle_install.h"
#include "hotupdate/sha256.h"
#include "hotupdate/signature.h"
#include "hotupdate/update_client.h"

namespace tolvane {
namespace {

// Two installations of one version would remove each other's .tmp folder.
// Held for the installation only, never across a download: a slow download
// must not hold up another caller that has its archive already.
std::mutex install_mutex;

// Drops every leading 'v', so "v1.2.0" and "vv1.2.0" both become "1.2.0". A text without one is
// answered unchanged.
std::string_view strip_v(std::string_view text) {
  while (text.starts_with('v')) text.remove_prefix(1);
  return text;
}

// Compares hex digests without regard to letter case, because sha256_hex answers lowercase while a
// manifest may publish uppercase. Only A-Z are folded, and a different length is a mismatch at
// once.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Runs install_bundle on the blocking pool and waits for it. A task that
// throws, or that the pool drops without running, is a crashed task.
std::expected<void, std::string> install_on_pool(TaskRunner& pool, const std::filesystem::path& hot_root,
                                                 const std::string& version, const std::string& archive) {
  // Shared with the task so the result can be set from the pool thread and read here.
  auto promise = std::make_shared<std::promise<std::expected<void, std::string>>>();
  auto future = promise->get_future();
  // The references to hot_root, version and archive stay valid because this function blocks in
  // future.get() until the task has stored a value or an exception.
  pool.post([promise, &hot_root, &version, &archive] {
    try {
      promise->set_value(install_bundle(hot_root, version, archive));
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  try {
    // Rethrows an exception stored by the task; a std::exception becomes the error text below.
    return future.get();
  } catch (const std::exception& e) {
    return std::unexpected(fmt::format("解压任务异常：{}", e.what()));
  }
}

}  // namespace

std::expected<void, std::string> ensure_https_url(std::string_view url) {
  if (url.starts_with("https://")) return {};
  if (url.starts_with("http://") && product::update_base_overridden()) return {};
  return std::unexpected(fmt::format("更新地址必须使用 https：{}", url));
}

std::expected<std::optional<FrontendManifest>, std::string> fetch_manifest() {
  // The manifest always lives at a fixed path under the update base, and its scheme is checked
  // before any network client is made.
  const std::string address = product::update_base() + "/frontend/latest.json";
  if (auto ok = ensure_https_url(address); !ok) return std::unexpected(ok.error());
  auto client = UpdateClient::create();
  if (!client) return std::unexpected(fmt::format("初始化网络客户端失败：{}", client.error()));
  auto response = client->get(address);
  if (!response) return std::unexpected(fmt::format("请求更新清单失败：{}", response.error()));
  // 404 means nothing is published, which is not an error: the caller gets an empty optional.
  if (response->status == 404) return std::optional<FrontendManifest>();
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(fmt::format("更新清单返回异常状态：{}", status_text(response->status)));
  }
  // body_error is set when a status arrived but the transfer broke afterwards. The body may then
  // be cut short, so it is not parsed.
  if (const auto& body_error = response->body_error) {
    return std::unexpected(fmt::format("解析更新清单失败：{}", *body_error));
  }
  auto manifest = parse_manifest(response->body);
  if (!manifest) return std::unexpected(fmt::format("解析更新清单失败：{}", manifest.error()));
  return std::optional<FrontendManifest>(std::move(*manifest));
}

bool should_apply_manifest(const FrontendManifest& manifest, std::string_view current,
                           std::string_view app_version) {
  // An offer that is not newer than the active bundle is never applied, whatever its minimum.
  if (!is_newer_version(manifest.version, current)) return false;
  if (!manifest.min_app_version) return true;
  auto minimum = parse_semver(strip_v(*manifest.min_app_version));
  auto app = parse_semver(strip_v(app_version));
  // A minimum or app version that is not semantic is not held against the offer: the bundle
  // applies.
  if (!minimum || !app) return true;
  // Build metadata plays no part in the order of semantic versions.
  minimum->build.clear();
  app->build.clear();
  // Example: min "v1.4.0" and app "1.4.0+7" both parse as 1.4.0 once the build is cleared, so they
  // compare equal and the bundle applies. App "1.3.9" would refuse it.
  return compare_semver(*app, *minimum) >= 0;
}

bool should_apply_manifest(const FrontendManifest& manifest, std::string_view current) {
  // Checks against the running shell's product::version.
  return should_apply_manifest(manifest, current, product::version);
}

std::expected<std::optional<FrontendManifest>, std::string> check_frontend_update(
    const FrontendState& state) {
  // Read before the fetch, so the decision is made against the bundle that was active when the
  // check began.
  const std::string current = state.current_version();
  auto manifest = fetch_manifest();
  if (!manifest) return manifest;
  const std::optional<FrontendManifest>& offered = *manifest;
  // An absent offer and one that does not apply both answer an empty optional, so the caller
  // cannot tell them apart.
  if (offered && should_apply_manifest(*offered, current)) return manifest;
  return std::optional<FrontendManifest>();
}

std::expected<std::string, std::string> download_and_activate(HotUpdateContext& context) {
  // This snapshot serves the applicability test only. It is read again under install_mutex,
  // because another caller may install while this one downloads.
  const std::string current = context.state.current_version();
  auto fetched = fetch_manifest();
  if (!fetched) return std::unexpected(fetched.error());
  const std::optional<FrontendManifest>& offered = *fetched;
  // Unlike in check_frontend_update, a 404 is an error here: the caller asked for a bundle and
  // none exists.
  if (!offered) return std::unexpected(std::string("服务端没有可用的资源包"));
  const FrontendManifest& m = *offered;
  if (!should_apply_manifest(m, current))
    return std::unexpected(fmt::format("当前版本已是最新（{}）", current));
  // The archive URL comes from the manifest, so it gets the same scheme rule as the manifest
  // address.
  if (auto ok = ensure_https_url(m.url); !ok) return std::unexpected(ok.error());

  auto client = UpdateClient::create();
  if (!client) return std::unexpected(fmt::format("初始化网络客户端失败：{}", client.error()));
  // Without progress callbacks, the whole archive is collected in memory, with
  // update_download_limit_seconds as the overall time limit.
  auto response = client->get(m.url, nullptr, update_download_limit_seconds);
  if (!response) return std::unexpected(fmt::format("下载资源包失败：{}", response.error()));
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(fmt::format("下载资源包返回异常状态：{}", status_text(response->status)));
  }
  if (const auto& body_error = response->body_error) {
    return std::unexpected(fmt::format("读取资源包失败：{}", *body_error));
  }
  const std::string archive = std::move(response->body);

  // An empty sha256 skips the digest test; the signature below is checked either way.
  if (!m.sha256.empty() && !equal_ignoring_ascii_case(sha256_hex(archive), m.sha256)) {
    return std::unexpected(std::string("资源包校验失败（sha256 不匹配），已放弃本次更新"));
  }
  // A bundle runs with access to the native commands, and a digest from the
  // same server proves nothing about who made it: only our signature does.
  const std::string signature = m.signature.value_or("");
  if (signature.empty()) return std::unexpected(std::string("资源包缺少签名，已放弃本次更新"));
  // The reason from verify_signature is dropped. The user sees one fixed message for a format, key
  // or mismatch failure alike.
  if (!verify_signature(context.public_key, signature, archive)) {
    return std::unexpected(std::string("资源包签名校验失败，已放弃本次更新"));
  }

  // From here on, installations are serialized; the guard releases the lock on every return below.
  std::lock_guard serial(install_mutex);
  // Another caller (the automatic update and the page's button) may have
  // installed this very version while this one was downloading; installing
  // it again would replace the folder that is being served.
  if (context.state.current_version() == m.version) return m.version;
  const auto& hot_root = context.state.hot_root();
  // install_bundle unpacks into the hot root on a pool thread while this thread waits, still
  // holding the lock.
  if (auto ok = install_on_pool(context.blocking, hot_root, m.version, archive); !ok) {
    return std::unexpected(ok.error());
  }
  // The active bundle is read back from disk rather than built from the manifest. If the read
  // fails, "-" is logged and no bundle is set active.
  auto bundle = read_active_bundle(hot_root);
  log_line(fmt::format("已切换到热更资源 version={}", bundle ? bundle->version : std::string("-")));
  context.state.set_active(std::move(bundle));
  // Answers the offered version even when the read-back above found no bundle.
  return m.version;
}

std::expected<void, std::string> rollback_frontend(FrontendState& state) {
  // current.json in the hot root marks which hot bundle is active.
  const auto marker = state.hot_root() / "current.json";
  std::error_code ec;
  // symlink_status counts the marker as present even when it is a symlink whose target is gone, so
  // such a link is removed too.
  const auto info = std::filesystem::symlink_status(marker, ec);
  // A missing marker, or one whose status cannot be read, is not an error: the state is reset all
  // the same.
  if (!ec && std::filesystem::exists(info)) {
    std::filesystem::remove(marker, ec);
    if (ec) return std::unexpected(fmt::format("删除版本标记失败：{}", ec.message()));
  }
  state.set_active(std::nullopt);
  log_line("已回退到内置资源");
  return {};
}

void run_auto_update(HotUpdateContext& context) {
  // Every failure, including "already up to date" and "no bundle offered", is only logged; nothing
  // reaches the caller.
  auto result = download_and_activate(context);
  if (result) {
    log_line(fmt::format("已预下载界面资源 {}，下次启动生效", *result));
  } else {
    log_line(fmt::format("自动检查更新跳过：{}", result.error()));
  }
}

}  // namespace tolvane
