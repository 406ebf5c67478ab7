#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/task_runner.h"
#include "frontend/frontend_state.h"
#include "hotupdate/manifest.h"

namespace tolvane {

// What the engine works on: the process's bundle choice, the pool that does
// the file work, and the public key that bundle archives must be signed with
// (base64 of its two-line text form; the shell passes the build's key).
struct HotUpdateContext {
  FrontendState& state;
  TaskRunner& blocking;
  std::string public_key;
};

// https always; plain http only while TOLVANE_DESKTOP_UPDATE_BASE is set.
std::expected<void, std::string> ensure_https_url(std::string_view url);

// The manifest of the update base, or none when the service answers 404.
std::expected<std::optional<FrontendManifest>, std::string> fetch_manifest();

// Newer than `current`, and the shell is at least `min_app_version`.
bool should_apply_manifest(const FrontendManifest& manifest, std::string_view current,
                           std::string_view app_version);
bool should_apply_manifest(const FrontendManifest& manifest, std::string_view current);

// The manifest when an applicable bundle is offered, else none.
std::expected<std::optional<FrontendManifest>, std::string> check_frontend_update(const FrontendState& state);

// Fetches, checks (digest, signature), installs and activates the offered
// bundle; answers its version. Downloads may overlap; installations run one
// at a time, and a caller whose version another has just installed answers
// that version without installing it again.
std::expected<std::string, std::string> download_and_activate(HotUpdateContext& context);

// Forgets the hot bundle: current.json goes, the built-in bundle is served.
std::expected<void, std::string> rollback_frontend(FrontendState& state);

// The start-up task: one download_and_activate, its outcome logged.
void run_auto_update(HotUpdateContext& context);

}  // namespace tolvane
