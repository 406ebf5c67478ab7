#include "frontend/version.h"

#include "frontend/semver.h"

namespace tolvane {
namespace {

std::string_view strip_leading_v(std::string_view s) {
  while (!s.empty() && s.front() == 'v') s.remove_prefix(1);
  return s;
}

}  // namespace

bool is_newer_version(std::string_view a, std::string_view b) {
  if (a == b) return false;
  const auto sa = parse_semver(strip_leading_v(a));
  const auto sb = parse_semver(strip_leading_v(b));
  if (sa && sb) return compare_semver(*sa, *sb) > 0;
  // Bundle time stamps are no semantic versions; byte order ranks stamps of
  // equal length correctly. char_traits compares as unsigned bytes.
  return a.compare(b) > 0;
}

}  // namespace tolvane
