/*
 * Chooses at start-up between the built-in bundle and a hot bundle on disk. The built-in version
 * comes from the built-in version.json and the hot one from current.json under the hot root.
 * select_bundle compares the two and logs the choice.
 */
#include "frontend/bundle_selection.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/log.h"
#include "core/utf8.h"
#include "frontend/path_text.h"
#include "frontend/version.h"

namespace tolvane {
namespace {

// `version` of a JSON object text, when it is one and `version` is a text.
std::optional<std::string> version_member(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  // Without exceptions, bad JSON parses to a discarded value, which fails the is_object check.
  const auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return std::nullopt;
  const auto it = doc.find("version");
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Reads the whole file in binary. An empty file yields an empty text, which then fails to parse.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only bad() counts as a failure: reaching the end of the file is expected here.
  if (in.bad()) return std::nullopt;
  return text;
}

// current.json names a folder inside the hot root; anything that would lead
// elsewhere (separators, "..", an absolute path) is not a bundle of ours.
bool is_plain_folder_name(std::string_view name) {
  // Rejects names such as "..", "a/b", "C:x" and any name with a NUL; "1.2.3" passes.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

std::string read_builtin_version(const BuiltinStore& store) {
  const auto file = store.find("version.json");
  if (!file) return "0";
  return version_member(file->bytes).value_or("0");
}

std::optional<ActiveBundle> read_active_bundle(const std::filesystem::path& hot_root) {
  const auto text = read_text_file(hot_root / "current.json");
  if (!text) return std::nullopt;
  auto version = version_member(*text);
  if (!version || !is_plain_folder_name(*version)) return std::nullopt;
  auto dir = hot_root / path_from_utf8(*version);
  std::error_code ec;
  // The folder counts only when it holds index.html. A check that errors, for example on a missing
  // folder, also rejects it.
  if (!std::filesystem::is_regular_file(dir / "index.html", ec)) return std::nullopt;
  return ActiveBundle{std::move(*version), std::move(dir)};
}

std::optional<ActiveBundle> select_bundle(const std::filesystem::path& hot_root,
                                          std::string_view builtin_version) {
  auto hot = read_active_bundle(hot_root);
  const std::string builtin_line = "使用内置资源 version=" + std::string(builtin_version);
  if (!hot) {
    log_line(builtin_line);
    return std::nullopt;
  }
  // The hot bundle is used only when is_newer_version holds. Otherwise it is logged as ignored and
  // the built-in one is chosen.
  if (is_newer_version(hot->version, builtin_version)) {
    log_line("使用热更资源 version=" + hot->version + " dir=" + path_to_utf8(hot->dir));
    return hot;
  }
  log_line("忽略过期热更资源 version=" + hot->version + "（内置 " + std::string(builtin_version) + " 更新）");
  log_line(builtin_line);
  return std::nullopt;
}

}  // namespace tolvane
