#pragma once
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// The update service's description of the newest UI bundle.
struct FrontendManifest {
  std::string version;
  std::string url;
  std::string sha256;  // empty: no digest check
  std::optional<std::string> min_app_version;
  std::optional<std::string> notes;
  std::optional<std::string> published_at;
  // Ed25519 signature of the archive (base64 of its two-line text form);
  // an archive without a valid one is never installed.
  std::optional<std::string> signature;
};

// Decodes the manifest text; fails with the JSON reader's error text or the
// name of the member that is missing or of the wrong type. `version` also
// names a folder of the hot root, so it must be one plain folder name.
std::expected<FrontendManifest, std::string> parse_manifest(std::string_view text);

// The manifest as the commands answer it, members in their fixed order.
nlohmann::ordered_json manifest_to_json(const FrontendManifest& manifest);

// A version text that can name a bundle folder in the hot root: one path
// component, not "." or "..", not ending in ".tmp" (the unpacking folders).
bool is_bundle_folder_name(std::string_view version);

}  // namespace tolvane
