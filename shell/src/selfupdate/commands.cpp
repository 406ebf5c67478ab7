/*
 * Gives the page self-update through three commands that share one copy of the configuration, held
 * in a shared_ptr that the command lambdas keep alive after registration. updater_check turns an
 * optional offer into null or an object. updater_download_and_install passes download progress to
 * the sink as JSON events. restart_app replaces the running process.
 */
#include "selfupdate/commands.h"

#include <memory>

namespace tolvane {
namespace {

OrderedJson text_or_null(const std::optional<std::string>& text) {
  return text ? OrderedJson(*text) : OrderedJson(nullptr);
}

}  // namespace

void register_selfupdate_commands(CommandRegistry& registry, SelfUpdateConfig config,
                                  SelfUpdateProgressSink progress) {
  auto shared = std::make_shared<const SelfUpdateConfig>(std::move(config));
  registry.register_command("updater_check", CommandMode::Async, [shared](std::string_view) -> CommandResult {
    auto offer = check_for_update(*shared);
    if (!offer) return std::unexpected(offer.error());
    // The outer result carries check errors. An empty inner optional means no update is available,
    // answered with null.
    if (!*offer) return to_reply(Json(nullptr));
    OrderedJson out;
    out["version"] = (*offer)->version;
    out["currentVersion"] = (*offer)->current_version;
    out["date"] = text_or_null((*offer)->date);
    out["body"] = text_or_null((*offer)->body);
    out["packageManaged"] = (*offer)->package_managed;
    return to_reply(out);
  });
  registry.register_command("updater_download_and_install", CommandMode::Long,
                            [shared, progress](std::string_view) -> CommandResult {
                              // The sink may be empty, in which case events are dropped but the
                              // download still runs. The handlers capture emit by reference, which
                              // holds only because download_and_install runs inside this frame.
                              const auto emit = [&progress](OrderedJson event) {
                                if (progress) progress(event);
                              };
                              DownloadProgress events;
                              events.on_start = [&emit](std::uint64_t length) {
                                emit({{"event", "Started"}, {"data", {{"contentLength", length}}}});
                              };
                              events.on_chunk = [&emit](std::uint64_t length) {
                                emit({{"event", "Progress"}, {"data", {{"chunkLength", length}}}});
                              };
                              auto done = download_and_install(*shared, events);
                              if (!done) return std::unexpected(done.error());
                              // Finished is sent only after a successful install. A failed
                              // download ends with Started and Progress events, followed by an
                              // error answer.
                              emit({{"event", "Finished"}});
                              return to_reply(Json(nullptr));
                            });
  registry.register_command("restart_app", CommandMode::Sync, [shared](std::string_view) -> CommandResult {
    // restart_executable returns only when it fails, and its result becomes the error text, so a
    // successful restart never answers.
    return std::unexpected(restart_executable(shared->executable, current_arguments()));
  });
}

}  // namespace tolvane
