// Pictures uploaded by a store: kept under the store's own folder with a
// generated name, served back only as the image kind their bytes proved.
#include <sodium.h>

#include <fstream>

#include <fmt/format.h>

#include "core/log.h"
#include "modules/module.h"
#include "modules/upload/image_kind.h"
#include "modules/upload/stored_upload.h"

namespace tolvane::modules {

namespace {

// 10 × 1024 × 1024 = 10,485,760 bytes, which the message calls 10MB.
constexpr std::size_t kMaxFileBytes = std::size_t{10} * 1024 * 1024;
constexpr std::string_view kServedPrefix = "/uploads/";

// 16 random bytes become 32 lowercase hex characters, exactly the shape serve accepts before the
// dot.
std::string random_name() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  std::string hex;
  for (unsigned char b : bytes) hex += fmt::format("{:02x}", b);
  return hex;
}

// What the store's folder holds now. Counted on each upload: a store keeps
// hundreds of pictures, not millions, and the count cannot drift from disk.
std::int64_t folder_bytes(const std::filesystem::path& folder) {
  std::int64_t total = 0;
  std::error_code ec;
  // With an error code, a folder that cannot be opened yields no entries and counts as 0. Files
  // whose size cannot be read are skipped, and subfolders are not descended into.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::error_code size_ec;
    auto size = entry.file_size(size_ec);
    if (!size_ec) total += static_cast<std::int64_t>(size);
  }
  return total;
}

bool write_file(const std::filesystem::path& target, const std::string& content) {
  // Written beside and renamed, so a reader never sees half a picture.
  std::filesystem::path partial = target;
  partial += ".part";
  {
    // The inner scope closes the stream before the rename.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out.write(content.data(), static_cast<std::streamsize>(content.size()))) return false;
  }
  std::error_code ec;
  std::filesystem::rename(partial, target, ec);
  return !ec;
}

}  // namespace

}  // namespace tolvane::modules

namespace tolvane::upload {

std::expected<std::string, http::ApiError> store_upload(const modules::Services& services,
                                                        http::RequestContext& ctx) {
  using namespace tolvane::modules;
  std::optional<http::UploadedFile> file = ctx.file("file");
  // The checks run from cheapest to dearest: presence, emptiness, size and image kind, all before
  // the disk is touched.
  if (!file) return http::bad_request("请选择要上传的文件");
  if (file->content.empty()) return http::bad_request("上传的文件是空的");
  if (file->content.size() > kMaxFileBytes)
    return http::fail(http::kPayloadTooLarge, "文件大小不能超过 10MB");
  std::optional<upload::ImageKind> kind = upload::sniff_image(file->content);
  if (!kind) return http::bad_request("只支持上传 PNG、JPEG、GIF、WEBP 图片");

  std::string store = std::to_string(ctx.caller().store_id);
  std::filesystem::path folder = std::filesystem::path(services.settings.upload_dir) / store;
  std::error_code ec;
  // A failure here stays in ec and is acted on together with a failed write below.
  std::filesystem::create_directories(folder, ec);
  // The new file must fit beside what is already stored. With a 100 MB quota and 99.5 MB used, a 1
  // MB picture is refused; the message shows the quota in whole MB by integer division.
  if (folder_bytes(folder) + static_cast<std::int64_t>(file->content.size()) >
      services.settings.upload_quota_bytes)
    return http::bad_request(fmt::format("门店图片空间已满（上限 {} MB）",
                                         services.settings.upload_quota_bytes / (std::int64_t{1024} * 1024)));
  // The extension comes from the sniffed kind, never from the client's file name.
  std::string name = fmt::format("{}.{}", random_name(), kind->extension);
  if (ec || !write_file(folder / name, file->content)) {
    core::log_line("error", fmt::format("cannot store upload in {}", folder.string()));
    return http::fail(http::kInternal, "文件保存失败，请稍后重试");
  }
  // The address has exactly the shape serve parses: prefix, store id, then the generated name.
  return fmt::format("{}{}/{}", kServedPrefix, store, name);
}

}  // namespace tolvane::upload

namespace tolvane::modules {

namespace {

http::ApiResult upload(const Services& services, http::RequestContext& ctx) {
  auto stored = upload::store_upload(services, ctx);
  if (!stored) return std::unexpected(stored.error());
  return *stored;
}

// "/uploads/<store>/<32 hex>.<ext>" and nothing else: no other names exist,
// so nothing else (dot segments, hidden files) can be reached.
std::expected<http::FileReply, http::ApiError> serve(const Services& services, http::RequestContext& ctx) {
  auto missing = http::not_found("文件不存在");
  std::string_view rest = std::string_view(ctx.path()).substr(kServedPrefix.size());
  std::size_t slash = rest.find('/');
  // The store part must have between 1 and 18 characters.
  if (slash == std::string_view::npos || slash == 0 || slash > 18) return missing;
  std::string_view store = rest.substr(0, slash), name = rest.substr(slash + 1);
  std::size_t dot = name.find('.');
  // The dot must sit right after 32 characters, as random_name writes them.
  if (dot != 32) return missing;
  for (char c : store)
    if (c < '0' || c > '9') return missing;
  // Only lowercase hex is accepted, matching random_name's format.
  for (char c : name.substr(0, 32))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return missing;
  // The text after the dot must be one of the four known extensions exactly; "jpeg" is refused,
  // "jpg" is accepted.
  std::optional<upload::ImageKind> claimed = upload::kind_of_extension(name.substr(33));
  if (!claimed) return missing;
  std::ifstream in(std::filesystem::path(services.settings.upload_dir) / store / name, std::ios::binary);
  if (!in) return missing;
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<upload::ImageKind> actual = upload::sniff_image(body);
  // The file is sniffed again and must match its extension, so the content type always comes from
  // the bytes.
  if (!actual || actual->extension != claimed->extension) return missing;
  return http::FileReply{.content_type = std::string(actual->content_type),
                         .body = std::move(body),
                         .cache_control = "public, max-age=31536000, immutable",
                         .download_name = {}};
}

}  // namespace

// Uploading requires sign-in, while serving is public so stored addresses can be used directly.
void register_upload(http::Router& router, Services& services) {
  router.post("/api/store/upload", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) { return upload(services, ctx); });
  router.get_file(std::string(kServedPrefix), http::Access::kPublic,
                  [&services](http::RequestContext& ctx) { return serve(services, ctx); });
}

}  // namespace tolvane::modules
