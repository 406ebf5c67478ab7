#include "selfupdate/release.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/utf8.h"

namespace tolvane {
namespace {

using Json = nlohmann::json;

std::expected<std::optional<std::string>, std::string> text_member(const Json& object, const char* name,
                                                                   bool required) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) {
    if (required) return std::unexpected(fmt::format("missing field `{}`", name));
    return std::optional<std::string>();
  }
  if (!it->is_string())
    return std::unexpected(fmt::format("invalid type of field `{}`: expected a string", name));
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

std::expected<ReleaseDescription, std::string> parse_release(std::string_view text) {
  if (!is_valid_utf8(text)) return std::unexpected(std::string("body is not valid UTF-8"));
  const Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return std::unexpected(std::string("body is not JSON"));
  if (!doc.is_object()) return std::unexpected(std::string("expected a JSON object"));
  ReleaseDescription release;
  auto version = text_member(doc, "version", true);
  auto notes = text_member(doc, "notes", false);
  auto pub_date = text_member(doc, "pub_date", false);
  for (const auto* member : {&version, &notes, &pub_date}) {
    if (!*member) return std::unexpected(member->error());
  }
  release.version = **version;
  release.notes = std::move(*notes);
  release.pub_date = std::move(*pub_date);
  const auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) {
    return std::unexpected(std::string("missing object field `platforms`"));
  }
  for (const auto& [name, entry] : platforms->items()) {
    if (!entry.is_object()) return std::unexpected(fmt::format("platform `{}` is not an object", name));
    auto url = text_member(entry, "url", true);
    auto signature = text_member(entry, "signature", true);
    if (!url) return std::unexpected(url.error());
    if (!signature) return std::unexpected(signature.error());
    release.platforms.emplace(name, ReleasePackage{**url, **signature});
  }
  return release;
}

}  // namespace tolvane
