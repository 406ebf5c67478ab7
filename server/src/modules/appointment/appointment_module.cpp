// Appointment routes: settings, list, detail and the changes of a booking.
#include "core/clock.h"
#include "modules/appointment/appointment_book.h"
#include "modules/appointment/appointment_records.h"
#include "modules/appointment/appointment_settings.h"
#include "modules/module.h"

namespace tolvane::modules {

namespace {

// Permission keys the router checks for the settings form and the booking form; the other routes
// here need only a signed-in caller.
constexpr const char* kForm = "appointment:form";
constexpr const char* kConfig = "appointment:config";

appointment::Actor actor_of(const http::RequestContext& ctx) {
  // The time is read once per request, so every check and stamp within one call uses the same
  // now_ms.
  return {ctx.caller().store_id, ctx.caller().user_id, core::now_ms()};
}

// Turns a successful void result into a null JSON body and passes any error through unchanged.
http::ApiResult done(const std::expected<void, http::ApiError>& result) {
  if (!result) return std::unexpected(result.error());
  return nlohmann::json();
}

}  // namespace

void register_appointment(http::Router& router, Services& services) {
  router.post("/api/store/appointment/config/detail", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                auto settings = appointment::load_settings(services.db, ctx.caller().store_id);
                if (!settings) return http::internal_error(settings.error());
                return settings->to_json();
              });
  router.post("/api/store/appointment/config/form", http::Permission{kConfig},
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                // The settings form is validated before anything is saved. A bad form answers with
                // its own error, while a failed save is answered as an internal error.
                auto settings = appointment::read_settings_form(ctx.json());
                if (!settings) return std::unexpected(settings.error());
                if (auto saved = appointment::save_settings(services.db, ctx.caller().store_id, *settings);
                    !saved)
                  return http::internal_error(saved.error());
                return nlohmann::json();
              });
  router.post("/api/store/appointment/list", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                return appointment::list_appointments(services.db, ctx.caller().store_id, ctx.json(),
                                                      core::now_ms());
              });
  router.post("/api/store/appointment/detail", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                http::Fields f = ctx.body();
                std::int64_t id = f.integer("id");
                // The error is checked only after all fields are read, so a missing or bad id
                // answers as a request error before any lookup.
                if (auto e = f.error()) return std::unexpected(*e);
                auto found =
                    appointment::appointment_detail(services.db, ctx.caller().store_id, id, core::now_ms());
                if (!found) return http::internal_error(found.error());
                // A missing booking, a deleted one and one from another store all reach this
                // not-found answer.
                if (!*found) return http::not_found("未找到该预约");
                return **found;
              });
  router.post("/api/store/appointment/form", http::Permission{kForm},
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                auto id = appointment::save_form(services.db, actor_of(ctx), ctx.json());
                if (!id) return std::unexpected(id.error());
                // The id is that of the new row for a create, or the given id for an edit.
                return nlohmann::json{{"id", *id}};
              });
  router.post(
      "/api/store/appointment/setStatus", http::Access::kSignedIn,
      [&services](http::RequestContext& ctx) -> http::ApiResult {
        http::Fields f = ctx.body();
        std::int64_t id = f.integer("id");
        std::int64_t status = f.integer("status");
        if (auto e = f.error()) return std::unexpected(*e);
        // set_status refuses any status other than the confirmed, arrived and cancelled codes.
        return done(appointment::set_status(services.db, actor_of(ctx), id, static_cast<int>(status)));
      });
  router.post("/api/store/appointment/setTime", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                http::Fields f = ctx.body();
                std::int64_t id = f.integer("id");
                std::string datetime = f.optional_text("datetime");
                if (auto e = f.error()) return std::unexpected(*e);
                // An absent datetime arrives as text, and set_time refuses it when it is shorter
                // than 16 characters.
                return done(appointment::set_time(services.db, actor_of(ctx), id, datetime));
              });
  router.post("/api/store/appointment/destroy", http::Access::kSignedIn,
              [&services](http::RequestContext& ctx) -> http::ApiResult {
                http::Fields f = ctx.body();
                std::int64_t id = f.integer("id");
                if (auto e = f.error()) return std::unexpected(*e);
                return done(appointment::destroy(services.db, actor_of(ctx), id));
              });
}

}  // namespace tolvane::modules
