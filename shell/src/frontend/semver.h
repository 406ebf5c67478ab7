#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tolvane {

// A semantic version (major.minor.patch[-pre-release][+build]). Its views
// point into the text it was parsed from.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string_view> pre_release;
  std::vector<std::string_view> build;
};

// Strict parse: numbers without leading zeros, non-empty dot-separated
// identifiers of [0-9A-Za-z-], no numeric pre-release identifier with a
// leading zero. Anything else is no semantic version.
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence (major, minor, patch, pre-release), then build metadata as the
// tie-break so that two different texts never compare equal by accident.
std::strong_ordering compare_semver(const SemVer& a, const SemVer& b);

}  // namespace tolvane
