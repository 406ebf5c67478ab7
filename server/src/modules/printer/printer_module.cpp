// Receipt settings of a store, its cloud printer, and the QR picture that
// receipts and the dashboard draw from the store's code text.
#include "core/clock.h"
#include "modules/common/qr_picture.h"
#include "modules/module.h"
#include "modules/printer/cloud_printer.h"
#include "modules/printer/print_config.h"

namespace tolvane::modules {

namespace {

constexpr const char* kSettingPrinter = "setting:printer";
// Enough for any address or code text a receipt carries, and well inside
// what one QR symbol holds.
constexpr std::size_t kMaxQrText = 400;

http::ApiResult save_config(Services& services, http::RequestContext& ctx) {
  auto form = printer::read_print_form(ctx.json());
  if (!form) return std::unexpected(form.error());
  if (auto saved = printer::save_print_config(services.db, ctx.caller().store_id, *form, core::now_ms());
      !saved)
    return http::internal_error(saved.error());
  return nlohmann::json();
}

http::ApiResult printer_detail(Services& services, http::RequestContext& ctx) {
  auto found = printer::bound_printer(services.db, ctx.caller().store_id);
  if (!found) return http::internal_error(found.error());
  if (!*found) return nlohmann::json{{"name", ""}, {"sn", ""}};
  return nlohmann::json{{"name", (*found)->name}, {"sn", (*found)->sn}};
}

http::ApiResult bind(Services& services, http::RequestContext& ctx) {
  auto form = printer::read_printer_form(ctx.json());
  if (!form) return std::unexpected(form.error());
  if (auto bound = printer::bind_printer(services.db, ctx.caller().store_id, *form, core::now_ms()); !bound)
    return http::internal_error(bound.error());
  return nlohmann::json();
}

std::expected<http::FileReply, http::ApiError> qr_picture(http::RequestContext& ctx) {
  std::string code = ctx.query("code");
  if (code.empty()) return http::bad_request("缺少参数 code");
  if (code.size() > kMaxQrText || code.find('\0') != std::string::npos)
    return http::bad_request("二维码内容过长或含有无效字符");
  std::string png = common::qr_png(code);
  if (png.empty()) return http::bad_request("无法生成二维码");
  // The picture depends on the query alone, so browsers may keep it.
  return http::FileReply{.content_type = "image/png",
                         .body = std::move(png),
                         .cache_control = "public, max-age=86400",
                         .download_name = {}};
}

}  // namespace

void register_printer(http::Router& router, Services& services) {
  // Every cashier's receipt needs the configuration, so reading it only
  // takes a signed-in user; changing it takes the settings key.
  router.post("/api/store/setting/printer/config", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                auto config = printer::load_print_config(services.db, ctx.caller().store_id);
                if (!config) return http::internal_error(config.error());
                return *config;
              });
  router.post("/api/store/setting/printer/config-form", http::Permission{kSettingPrinter},
              [&services](http::RequestContext& ctx) { return save_config(services, ctx); });
  router.post("/api/store/setting/printer/detail", http::Permission{kSettingPrinter},
              [&services](http::RequestContext& ctx) { return printer_detail(services, ctx); });
  router.post("/api/store/setting/printer/form", http::Permission{kSettingPrinter},
              [&services](http::RequestContext& ctx) { return bind(services, ctx); });
  // Public: a receipt's <img> or canvas cannot send the bearer token.
  router.get_file("/qrcode", http::Access::kPublic, qr_picture);
}

}  // namespace tolvane::modules
