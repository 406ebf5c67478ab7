#pragma once
#include <functional>

#include "core/command_registry.h"
#include "selfupdate/self_updater.h"

namespace tolvane {

// Progress of updater_download_and_install, for the page. Events are
//   {"event": "Started", "data": {"contentLength": N}}  (0: length unknown)
//   {"event": "Progress", "data": {"chunkLength": n}}
//   {"event": "Finished"}
// and are delivered on the worker thread that runs the download: the host
// forwards them to the page on its own thread.
using SelfUpdateProgressSink = std::function<void(const OrderedJson& event)>;

// updater_check (worker pool): null, or {version, currentVersion, date, body,
// packageManaged}; packageManaged offers come through the package manager.
// updater_download_and_install (worker pool): null once the new executable
// is in place. restart_app (main thread): replaces the process with the
// executable; answers only when that fails. `config` is copied.
void register_selfupdate_commands(CommandRegistry& registry, SelfUpdateConfig config,
                                  SelfUpdateProgressSink progress);

}  // namespace tolvane
