// The update channel of the desktop program, served from the folder that
// tools/publish-bundle and tools/publish-release write (--releases DIR):
//   /desktop/frontend/latest.json and the bundle archives beside it,
//   /desktop/updater/latest.json and the executable packages beside it.
// Without the option, or for a file the folder does not hold, the answer is
// a 404, which the shell reads as "nothing offered".
#include <fstream>

#include "modules/module.h"
#include "modules/updates/release_file.h"

namespace tolvane::modules {

namespace {

constexpr std::string_view kPrefix = "/desktop/";

std::expected<http::FileReply, http::ApiError> serve(const Services& services, http::RequestContext& ctx) {
  auto missing = http::not_found("没有这个更新文件");
  std::string_view rest = std::string_view(ctx.path()).substr(kPrefix.size());
  auto file = updates::release_file(services.settings.releases_dir, rest);
  if (!file) return missing;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return missing;
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return missing;
  std::string name = file->filename().string();
  // Publishing replaces latest.json in place and may rewrite an archive of
  // the same version, so nothing of the channel may be cached unchecked.
  return http::FileReply{.content_type = std::string(updates::release_content_type(name)),
                         .body = std::move(body),
                         .cache_control = name.ends_with(".json") ? "no-store" : "no-cache",
                         .download_name = {}};
}

}  // namespace

void register_updates(http::Router& router, Services& services) {
  router.get_file(std::string(kPrefix), http::Access::kPublic,
                  [&services](http::RequestContext& ctx) { return serve(services, ctx); });
}

}  // namespace tolvane::modules
