/*
 * Finds, downloads, verifies and installs a newer build of the running executable.
 * check_for_update fetches the description and offers this platform's package only when its
 * version is newer. download_and_install runs that check again, downloads the package with
 * progress and verifies the signature over the whole body. It then hands the body to
 * replace_executable, which writes a sibling file and renames it over the program.
 * restart_executable and current_arguments let the caller re-run the new file with the arguments
 * it was started with.
 */
#include "selfupdate/self_updater.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/product.h"
#include "frontend/version.h"
#include "hotupdate/engine.h"
#include "hotupdate/signature.h"
#include "selfupdate/release.h"

namespace tolvane {
namespace fs = std::filesystem;
namespace {

// Reads errno when called, so it must run before any other system call can overwrite it.
std::string errno_text() {
  return std::error_code(errno, std::generic_category()).message();
}

// Removes the half-written sibling on every path but success.
class TempFile {
 public:
  explicit TempFile(fs::path path) : path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // The descriptor is handed out by reference so the caller can store it after mkstemp. The caller
  // can also set it to -1 once it has closed it, which keeps the destructor from closing it a
  // second time.
  int& fd() { return fd_; }
  const fs::path& path() const { return path_; }
  // Called once the rename has succeeded; clearing the path stops the destructor from unlinking
  // that name.
  void keep() { path_.clear(); }

 private:
  fs::path path_;
  int fd_ = -1;
};

// Loops because write may take fewer bytes than asked, and retries on EINTR. For 10 bytes accepted
// as 6 and then 4, the view shrinks to 4 bytes and then to empty.
std::expected<void, std::string> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text());
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

SelfUpdateConfig default_self_update_config() {
  SelfUpdateConfig config;
  config.endpoint = product::update_base_overridden() ? product::update_base() + "/updater/latest.json"
                                                      : std::string(product::updater_endpoint());
  config.public_key = product::updater_public_key();
  config.current_version = product::version;
  config.platform = product::platform();
  std::error_code ec;
  // With the error_code overload, a failed read leaves the path empty instead of throwing.
  // is_package_managed_path then gives false, and replace_executable refuses to install.
  config.executable = fs::read_symlink("/proc/self/exe", ec);
  config.package_managed = is_package_managed_path(config.executable);
  return config;
}

// Normalising first makes "/usr/bin/../local/bin/app" compare as "/usr/local/bin/app". The match
// is made per path element, so "/usr2/app" does not fall under "/usr". Relative paths always give
// false.
bool is_package_managed_path(const fs::path& executable) {
  const fs::path path = executable.lexically_normal();
  const auto starts_with = [&path](const fs::path& folder) {
    auto [end, unused] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
  };
  return path.is_absolute() && starts_with("/usr") && !starts_with("/usr/local");
}

std::expected<std::optional<UpdateOffer>, std::string> check_for_update(const SelfUpdateConfig& config) {
  if (auto ok = ensure_https_url(config.endpoint); !ok) return std::unexpected(ok.error());
  auto client = UpdateClient::create();
  if (!client) return std::unexpected(fmt::format("初始化网络客户端失败：{}", client.error()));
  auto response = client->get(config.endpoint);
  if (!response) return std::unexpected(fmt::format("请求更新信息失败：{}", response.error()));
  // Both statuses mean no release is published and give no offer rather than an error.
  if (response->status == 204 || response->status == 404) return std::optional<UpdateOffer>();
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(fmt::format("更新信息返回异常状态：{}", status_text(response->status)));
  }
  if (const auto& body_error = response->body_error) {
    return std::unexpected(fmt::format("解析更新信息失败：{}", *body_error));
  }
  auto release = parse_release(response->body);
  if (!release) return std::unexpected(fmt::format("解析更新信息失败：{}", release.error()));
  // The version is compared before the platform lookup. A newer release that lacks this platform
  // also gives no offer.
  if (!is_newer_version(release->version, config.current_version)) return std::optional<UpdateOffer>();
  const auto package = release->platforms.find(config.platform);
  if (package == release->platforms.end()) return std::optional<UpdateOffer>();
  return std::optional<UpdateOffer>(UpdateOffer{release->version, config.current_version, release->pub_date,
                                                release->notes, package->second.url,
                                                package->second.signature, config.package_managed});
}

std::expected<void, std::string> download_and_install(const SelfUpdateConfig& config,
                                                      const DownloadProgress& progress) {
  // Fetches the description again instead of trusting an earlier offer, so the URL and signature
  // come from the response that is acted on.
  auto offer = check_for_update(config);
  if (!offer) return std::unexpected(offer.error());
  const std::optional<UpdateOffer>& offered = *offer;
  if (!offered) return std::unexpected(std::string("当前已是最新版本"));
  const UpdateOffer& update = *offered;
  if (update.package_managed) {
    return std::unexpected(
        fmt::format("本程序由系统的软件包管理器安装，新版本 v{} 请通过软件包管理器更新", update.version));
  }
  if (auto ok = ensure_https_url(update.url); !ok) return std::unexpected(ok.error());
  auto client = UpdateClient::create();
  if (!client) return std::unexpected(fmt::format("初始化网络客户端失败：{}", client.error()));
  auto response = client->get(update.url, &progress, update_download_limit_seconds);
  if (!response) return std::unexpected(fmt::format("下载更新包失败：{}", response.error()));
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(fmt::format("下载更新包返回异常状态：{}", status_text(response->status)));
  }
  if (const auto& body_error = response->body_error) {
    return std::unexpected(fmt::format("读取更新包失败：{}", *body_error));
  }
  if (update.signature.empty()) return std::unexpected(std::string("更新包缺少签名，已放弃本次更新"));
  if (!verify_signature(config.public_key, update.signature, response->body)) {
    return std::unexpected(std::string("更新包签名校验失败，已放弃本次更新"));
  }
  if (auto ok = replace_executable(config.executable, response->body); !ok) {
    return std::unexpected(fmt::format("安装更新失败：{}", ok.error()));
  }
  return {};
}

std::expected<void, std::string> replace_executable(const fs::path& executable, std::string_view content) {
  if (executable.empty()) return std::unexpected(std::string("找不到当前程序文件"));
  std::string pattern = executable.string() + ".update-XXXXXX";
  // mkstemp fills in the six X's in place and creates the file in the executable's own folder, so
  // the later rename stays on one filesystem.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return std::unexpected(errno_text());
  TempFile tmp(pattern);
  tmp.fd() = fd;
  struct stat old_info {};
  // Copies the old file's permission bits, since mkstemp creates the file readable and writable by
  // its owner only. When the old file cannot be stat'ed, 0755 is used.
  const mode_t mode = ::stat(executable.c_str(), &old_info) == 0 ? (old_info.st_mode & 07777) : 0755;
  if (auto ok = write_all(fd, content); !ok) return ok;
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return std::unexpected(errno_text());
  // The descriptor is taken out of TempFile before closing, so a failed close is not repeated by
  // the destructor. Its result is checked because write errors can show up at close.
  const int closing = tmp.fd();
  tmp.fd() = -1;
  if (::close(closing) != 0) return std::unexpected(errno_text());
  if (::rename(tmp.path().c_str(), executable.c_str()) != 0) return std::unexpected(errno_text());
  tmp.keep();
  // The rename itself must reach the disk too, or a power cut could bring
  // back the old name.
  const int dir = ::open(executable.parent_path().empty() ? "." : executable.parent_path().c_str(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failing to open or sync the folder is ignored, because the new file is already in place.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

// argv points into `args`, which stays alive across execv, and ends with the required null. stdio
// buffers are flushed first because a successful execv discards them.
std::string restart_executable(const fs::path& executable, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  ::execv(executable.c_str(), argv.data());
  return fmt::format("重启失败：{}", errno_text());
}

// /proc/self/cmdline separates arguments with NUL bytes. For "app\0--x\0" the loop yields "app"
// and "--x", and a last argument without a NUL is still taken by the npos branch.
std::vector<std::string> current_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    const auto end = all.find('\0', start);
    args.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return args;
}

}  // namespace tolvane
