#pragma once
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// One platform's package in a release description.
struct ReleasePackage {
  std::string url;
  std::string signature;  // base64 of the signature's two-line text form
};

// The release description at "<update host>/desktop/updater/latest.json":
//   {"version": "1.0.7", "notes": "...", "pub_date": "2026-12-16T08:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "...", "signature": "..."}}}
// `notes` and `pub_date` may be absent or null.
struct ReleaseDescription {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::map<std::string, ReleasePackage, std::less<>> platforms;
};

// Fails with the JSON reader's error or the member that is wrong.
std::expected<ReleaseDescription, std::string> parse_release(std::string_view text);

}  // namespace tolvane
