/*
 * Installs a downloaded ZIP bundle into the hot root. install_bundle clears a stale <version>.tmp,
 * unpacks every entry into it through the libzip table from zip_api(), and checks for index.html.
 * It adds a version.json when the bundle has none, moves the folder into place by rename, replaces
 * current.json through its own .tmp file and prunes older folders. Entry names pass
 * safe_entry_path before any file is created, and Fd and the two deleters release descriptors and
 * libzip handles on every return path.
 */
#include "hotupdate/bundle_install.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "core/utf8.h"
#include "hotupdate/manifest.h"
#include "hotupdate/zip_api.h"

namespace tolvane {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t block_size = 8192;

// Only called once unpack() has loaded the library: every archive comes
// from it.
const ZipApi& zip() {
  return **zip_api();
}

struct ZipClose {
  void operator()(zip_t* archive) const { zip().discard(archive); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip().fclose(file); }
};

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closing can report a late write error.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string errno_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// Loops because write may store fewer bytes than asked; EINTR retries, any other error returns its
// text.
std::expected<void, std::string> write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text(errno));
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<void, std::string> write_file(const fs::path& path, std::string_view content, bool durable) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) return std::unexpected(errno_text(errno));
  if (auto ok = write_all(fd.get(), content.data(), content.size()); !ok) return ok;
  // fsync runs only for durable writes; the close result is checked too, since close may report a
  // write that failed late.
  if ((durable && ::fsync(fd.get()) != 0) || !fd.close()) return std::unexpected(errno_text(errno));
  return {};
}

// Writes a small file through a sibling and a rename, so that a reader (or
// a crash) sees the old content or the new, never half of it.
std::expected<void, std::string> replace_file(const fs::path& path, std::string_view content) {
  fs::path tmp = path;
  tmp += ".tmp";
  // Synced before the rename, so the name current.json only ever points at content already on
  // disk.
  if (auto ok = write_file(tmp, content, true); !ok) return ok;
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

std::expected<void, std::string> unpack_entry(zip_t* archive, zip_uint64_t index, const fs::path& tmp,
                                              std::vector<char>& buffer) {
  const ZipApi& z = zip();
  zip_stat_t st;
  z.stat_init(&st);
  if (z.stat_index(archive, index, 0, &st) != 0) {
    return std::unexpected(fmt::format("读取资源包条目失败：{}", z.strerror(archive)));
  }
  // Encrypted entries and methods other than store and deflate are refused, each test applied only
  // when libzip marks that stat field valid.
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
    return std::unexpected(fmt::format("读取资源包条目失败：{} is encrypted", st.name));
  }
  if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE &&
      st.comp_method != ZIP_CM_DEFLATE) {
    return std::unexpected(fmt::format("读取资源包条目失败：{} uses unsupported compression method {}",
                                       st.name, st.comp_method));
  }
  std::unique_ptr<zip_file_t, ZipFileClose> entry(z.fopen_index(archive, index, 0));
  if (!entry) return std::unexpected(fmt::format("读取资源包条目失败：{}", z.strerror(archive)));

  const std::string_view name(st.name);
  const auto relative = safe_entry_path(name);
  // A refused name skips the entry without failing the install; a found path also means name is
  // non-empty, so name.back() below is valid.
  if (!relative) return {};
  const fs::path out = tmp / *relative;
  std::error_code ec;
  // A trailing separator marks a directory entry: it is created and has no data to copy.
  if (is_separator(name.back())) {
    fs::create_directories(out, ec);
    if (ec) return std::unexpected(fmt::format("创建目录失败：{}", ec.message()));
    return {};
  }
  fs::create_directories(out.parent_path(), ec);
  if (ec) return std::unexpected(fmt::format("创建目录失败：{}", ec.message()));
  Fd fd(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) return std::unexpected(fmt::format("写入文件失败：{}", errno_text(errno)));
  // libzip checks the CRC-32 once the entry has been read to its end and
  // reports a mismatch from that last read.
  for (;;) {
    // The one 8192-byte buffer is reused for every entry; 0 ends the entry, and a negative result
    // includes a CRC mismatch found on the last read.
    const zip_int64_t n = z.fread(entry.get(), buffer.data(), buffer.size());
    if (n < 0) return std::unexpected(fmt::format("解压文件失败：{}", z.file_strerror(entry.get())));
    if (n == 0) break;
    if (auto ok = write_all(fd.get(), buffer.data(), static_cast<std::size_t>(n)); !ok) {
      return std::unexpected(fmt::format("解压文件失败：{}", ok.error()));
    }
  }
  if (!fd.close()) return std::unexpected(fmt::format("解压文件失败：{}", errno_text(errno)));
  return {};
}

std::expected<void, std::string> unpack(std::string_view data, const fs::path& tmp) {
  const auto loaded = zip_api();
  if (!loaded) return std::unexpected(loaded.error());
  const ZipApi& z = **loaded;
  zip_error_t error;
  z.error_init(&error);
  // freep 0: libzip does not free data, so the caller's archive bytes must outlive the archive.
  zip_source_t* source = z.source_buffer_create(data.data(), data.size(), 0, &error);
  if (source == nullptr) {
    std::string text = z.error_strerror(&error);
    z.error_fini(&error);
    return std::unexpected(fmt::format("资源包不是有效的 zip：{}", text));
  }
  std::unique_ptr<zip_t, ZipClose> archive(z.open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    // A source that failed to open is still the caller's to free; once open_from_source succeeds
    // the archive owns it.
    z.source_free(source);
    std::string text = z.error_strerror(&error);
    z.error_fini(&error);
    return std::unexpected(fmt::format("资源包不是有效的 zip：{}", text));
  }
  z.error_fini(&error);
  std::vector<char> buffer(block_size);
  const zip_int64_t count = z.get_num_entries(archive.get(), 0);
  // Entries go in index order and the first failure stops the install with the .tmp folder left
  // behind; the next install of that version removes it first.
  for (zip_int64_t i = 0; i < count; ++i) {
    if (auto ok = unpack_entry(archive.get(), static_cast<zip_uint64_t>(i), tmp, buffer); !ok) return ok;
  }
  return {};
}

std::uint64_t seconds_now() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // A clock set before 1970 gives 0 rather than a wrapped value.
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

}  // namespace

// Empty and "." parts vanish and ".." pops the last kept part, so "a//./b/" becomes "a/b" and
// "a/../b" becomes "b", while "../b", "a/../../b" and "a/.." are refused.
std::optional<fs::path> safe_entry_path(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos || is_separator(name.front()))
    return std::nullopt;
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    return std::nullopt;
  std::vector<std::string_view> parts;
  while (!name.empty()) {
    const auto end = std::find_if(name.begin(), name.end(), is_separator);
    const std::string_view part(name.begin(), end);
    name.remove_prefix(part.size() + (end == name.end() ? 0 : 1));
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  if (parts.empty()) return std::nullopt;
  fs::path path;
  for (const auto part : parts) path /= fs::path(part);
  return path;
}

std::expected<void, std::string> install_bundle(const fs::path& hot_root, std::string_view version,
                                                std::string_view archive) {
  if (!is_bundle_folder_name(version)) {
    return std::unexpected(fmt::format("创建临时目录失败：版本号不能作为目录名：{}", version));
  }
  const fs::path final_dir = hot_root / fs::path(version);
  fs::path tmp = final_dir;
  tmp += ".tmp";
  std::error_code ec;
  // symlink_status, so a leftover .tmp that is a dangling link is found and removed as well.
  if (fs::exists(fs::symlink_status(tmp, ec))) {
    fs::remove_all(tmp, ec);
    if (ec) return std::unexpected(fmt::format("清理临时目录失败：{}", ec.message()));
  }
  fs::create_directories(tmp, ec);
  if (ec) return std::unexpected(fmt::format("创建临时目录失败：{}", ec.message()));

  if (auto ok = unpack(archive, tmp); !ok) return ok;

  if (!fs::is_regular_file(tmp / "index.html", ec)) {
    fs::remove_all(tmp, ec);
    return std::unexpected(std::string("资源包内缺少 index.html，已放弃本次更新"));
  }
  if (!fs::is_regular_file(tmp / "version.json", ec)) {
    // error_handler replace turns invalid UTF-8 in the version into U+FFFD instead of throwing.
    const nlohmann::json file = {{"version", version}};
    const auto written = write_file(
        tmp / "version.json", file.dump(2, ' ', false, nlohmann::json::error_handler_t::replace), false);
    (void)written;  // the bundle works without it
  }
  // The old folder goes first because renaming onto a non-empty directory fails.
  if (fs::exists(fs::symlink_status(final_dir, ec))) {
    fs::remove_all(final_dir, ec);
    if (ec) return std::unexpected(fmt::format("清理旧版本目录失败：{}", ec.message()));
  }
  fs::rename(tmp, final_dir, ec);
  if (ec) return std::unexpected(fmt::format("切换到新版本失败：{}", ec.message()));

  std::string marker;
  try {
    // nlohmann::json keeps members sorted by name, which is the marker's order.
    const nlohmann::json doc = {{"installed_at", seconds_now()}, {"version", version}};
    marker = doc.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(fmt::format("序列化版本标记失败：{}", e.what()));
  }
  // Written only after the rename, so current.json never names a folder still being unpacked.
  if (auto ok = replace_file(hot_root / "current.json", marker); !ok) {
    return std::unexpected(fmt::format("写入版本标记失败：{}", ok.error()));
  }
  prune_old_versions(hot_root, version);
  return {};
}

void prune_old_versions(const fs::path& hot_root, std::string_view kept) {
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(hot_root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    // is_directory follows links, so is_symlink is what drops links to directories.
    if (!it->is_directory(type_ec) || it->is_symlink(type_ec)) continue;
    std::string name = it->path().filename().string();
    if (!is_valid_utf8(name) || name.ends_with(".tmp") || name == kept) continue;
    names.push_back(std::move(name));
  }
  // With kept "b" and folders a, b, c and d.tmp, names is [a, c]; after the byte-order sort c
  // survives as the greatest and only a is deleted. Fewer than two names leaves nothing to delete.
  if (names.size() < 2) return;
  std::sort(names.begin(), names.end());
  names.pop_back();
  for (const auto& name : names) fs::remove_all(hot_root / name, ec);
}

}  // namespace tolvane
