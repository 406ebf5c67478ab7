/*
 * Turns the release description's text into a ReleaseDescription, or into a one-line reason for
 * failing. parse_release checks for UTF-8 first and then parses JSON without exceptions. It reads
 * the top-level text fields through the two helpers and then requires a `platforms` object in
 * which each member carries `url` and `signature` text. The first wrong member ends the parse, and
 * nothing partial is returned.
 */
#include "selfupdate/release.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/utf8.h"

namespace tolvane {
namespace {

using Json = nlohmann::json;

// Absent and null are treated alike and give an empty optional. Any other value that is not a
// string, such as a number, is an error naming the field.
std::expected<std::optional<std::string>, std::string> optional_text(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string())
    return std::unexpected(fmt::format("invalid type of field `{}`: expected a string", name));
  return std::optional<std::string>(it->get<std::string>());
}

// Unlike optional_text, this counts null as missing, so {"version": null} fails with the
// missing-field message rather than the type message.
std::expected<std::string, std::string> required_text(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::unexpected(fmt::format("missing field `{}`", name));
  if (!it->is_string())
    return std::unexpected(fmt::format("invalid type of field `{}`: expected a string", name));
  return it->get<std::string>();
}

}  // namespace

std::expected<ReleaseDescription, std::string> parse_release(std::string_view text) {
  if (!is_valid_utf8(text)) return std::unexpected(std::string("body is not valid UTF-8"));
  const Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return std::unexpected(std::string("body is not JSON"));
  if (!doc.is_object()) return std::unexpected(std::string("expected a JSON object"));
  ReleaseDescription release;
  auto version = required_text(doc, "version");
  auto notes = optional_text(doc, "notes");
  auto pub_date = optional_text(doc, "pub_date");
  // All three fields are read first, but their errors are reported in this fixed order, so a bad
  // version hides a bad notes field.
  if (!version) return std::unexpected(version.error());
  if (!notes) return std::unexpected(notes.error());
  if (!pub_date) return std::unexpected(pub_date.error());
  release.version = std::move(*version);
  release.notes = std::move(*notes);
  release.pub_date = std::move(*pub_date);
  const auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) {
    return std::unexpected(std::string("missing object field `platforms`"));
  }
  // One broken entry fails the whole description, even when it belongs to a platform other than
  // this one.
  for (const auto& [name, entry] : platforms->items()) {
    if (!entry.is_object()) return std::unexpected(fmt::format("platform `{}` is not an object", name));
    auto url = required_text(entry, "url");
    auto signature = required_text(entry, "signature");
    if (!url) return std::unexpected(url.error());
    if (!signature) return std::unexpected(signature.error());
    release.platforms.emplace(name, ReleasePackage{std::move(*url), std::move(*signature)});
  }
  return release;
}

}  // namespace tolvane
