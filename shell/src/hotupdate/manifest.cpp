/*
 * Reads and writes the update manifest as JSON. parse_manifest checks the text is UTF-8, parses
 * it, pulls the required version and url and the optional text members through two helpers, and
 * rejects a version that could not name a folder in the hot root. manifest_to_json writes the same
 * members back in a fixed order.
 */
#include "hotupdate/manifest.h"

#include <fmt/format.h>

#include "core/utf8.h"

namespace tolvane {
namespace {

using Json = nlohmann::json;

// An absent member fails with its name. A member that is present but not a string, null included,
// fails as the wrong type.
std::expected<std::string, std::string> required_text(const Json& doc, const char* name) {
  const auto it = doc.find(name);
  if (it == doc.end()) return std::unexpected(fmt::format("missing field `{}`", name));
  if (!it->is_string())
    return std::unexpected(fmt::format("invalid type of field `{}`: expected a string", name));
  return it->get<std::string>();
}

// Absent and null both mean no value; any other non-string is an error.
std::expected<std::optional<std::string>, std::string> optional_text(const Json& doc, const char* name) {
  const auto it = doc.find(name);
  if (it == doc.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) {
    return std::unexpected(fmt::format("invalid type of field `{}`: expected a string or null", name));
  }
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

bool is_bundle_folder_name(std::string_view version) {
  // The separator set has an explicit length of 4 so that the NUL byte belongs to it; a plain
  // literal would end before it. Example: "1.2.0" passes, while "1.2/0", "c:x" and "1.2.0.tmp"
  // fail.
  return !version.empty() && version != "." && version != ".." && !version.ends_with(".tmp") &&
         version.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

std::expected<FrontendManifest, std::string> parse_manifest(std::string_view text) {
  // Checked before parsing, so bad bytes get a fixed message rather than the JSON reader's.
  if (!is_valid_utf8(text)) return std::unexpected(std::string("body is not valid UTF-8"));
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const Json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  if (!doc.is_object()) return std::unexpected(std::string("expected a JSON object"));
  FrontendManifest m;
  auto version = required_text(doc, "version");
  if (!version) return std::unexpected(version.error());
  auto url = required_text(doc, "url");
  if (!url) return std::unexpected(url.error());
  auto sha256 = optional_text(doc, "sha256");
  auto min_app_version = optional_text(doc, "min_app_version");
  auto notes = optional_text(doc, "notes");
  auto published_at = optional_text(doc, "published_at");
  auto signature = optional_text(doc, "signature");
  // All optional members are read first; then the first one that failed, in this order, supplies
  // the error.
  for (const auto* member : {&sha256, &min_app_version, &notes, &published_at, &signature}) {
    if (!*member) return std::unexpected(member->error());
  }
  // Checked after all types, so a version of the wrong type reports the type error rather than
  // this one.
  if (!is_bundle_folder_name(*version)) {
    return std::unexpected(fmt::format("field `version` cannot name a bundle folder: {}", *version));
  }
  m.version = std::move(*version);
  m.url = std::move(*url);
  // An absent or null sha256 becomes the empty string, the marker for no digest check.
  m.sha256 = sha256->value_or("");
  m.min_app_version = std::move(*min_app_version);
  m.notes = std::move(*notes);
  m.published_at = std::move(*published_at);
  m.signature = std::move(*signature);
  return m;
}

nlohmann::ordered_json manifest_to_json(const FrontendManifest& m) {
  const auto text_or_null = [](const std::optional<std::string>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json out;
  out["version"] = m.version;
  out["url"] = m.url;
  // Written as a string even when empty, while the optional members below become null when absent.
  out["sha256"] = m.sha256;
  out["min_app_version"] = text_or_null(m.min_app_version);
  out["notes"] = text_or_null(m.notes);
  out["published_at"] = text_or_null(m.published_at);
  out["signature"] = text_or_null(m.signature);
  return out;
}

}  // namespace tolvane
