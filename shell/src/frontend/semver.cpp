/*
 * Parses and orders semantic version texts. parse_semver cuts build metadata at the first "+",
 * then the pre-release at the first "-" of what is left, then reads exactly three dot-separated
 * numbers. compare_semver orders the core numbers, then pre-release presence and identifiers, then
 * build identifiers. Both identifier lists go through compare_identifiers, whose digit strings use
 * compare_numeric, so numeric identifiers longer than 64 bits still order by value.
 */
#include "frontend/semver.h"

#include <algorithm>
#include <tuple>

namespace tolvane {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

// Refuses leading zeros ("0" passes, "01" fails) and values above UINT64_MAX: the check before
// each step keeps value * 10 + digit in range, so "18446744073709551616" fails.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (!is_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// An empty part, as in "a..b" or a trailing ".", fails the whole list.
std::optional<std::vector<std::string_view>> split_identifiers(std::string_view s) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto dot = s.find('.');
    const auto part = s.substr(0, dot);
    if (!is_identifier(part)) return std::nullopt;
    parts.push_back(part);
    if (dot == std::string_view::npos) return parts;
    s.remove_prefix(dot + 1);
  }
}

// Digit strings of any length compared by value; equal values with different
// leading zeros (possible only in build metadata) fall back to the text.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  // "0" and "000" both strip to empty and tie by value; otherwise the longer stripped string is
  // larger, so "10" > "9", and equal lengths order by text. "007" and "7" tie by value, then "007"
  // sorts first by its full text.
  const auto strip = [](std::string_view s) {
    const auto first = s.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : s.substr(first);
  };
  const auto sa = strip(a);
  const auto sb = strip(b);
  if (sa.size() != sb.size()) return sa.size() <=> sb.size();
  if (const auto c = sa <=> sb; c != 0) return c;
  return a <=> b;
}

// Identifier lists as pre-release identifiers compare: numeric ones by value
// and below alphanumeric ones, alphanumeric ones in ASCII order, and a list
// that is a prefix of the other sorts first.
std::strong_ordering compare_identifiers(const std::vector<std::string_view>& a,
                                         const std::vector<std::string_view>& b) {
  const auto n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const bool na = is_digits(a[i]);
    const bool nb = is_digits(b[i]);
    std::strong_ordering c = std::strong_ordering::equal;
    if (na && nb) {
      c = compare_numeric(a[i], b[i]);
    } else if (na != nb) {
      c = na ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      c = a[i] <=> b[i];
    }
    if (c != 0) return c;
  }
  return a.size() <=> b.size();
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    auto build = split_identifiers(text.substr(plus + 1));
    if (!build) return std::nullopt;
    v.build = std::move(*build);
    text = text.substr(0, plus);
  }
  // Searched only after the build part is cut off, so a "-" inside build metadata is never read as
  // a pre-release; later "-" stay inside identifiers, so "1.0.0-a-b" has the single identifier
  // "a-b".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    auto pre = split_identifiers(text.substr(dash + 1));
    if (!pre) return std::nullopt;
    for (auto id : *pre) {
      if (is_digits(id) && id.size() > 1 && id.front() == '0') return std::nullopt;
    }
    v.pre_release = std::move(*pre);
    text = text.substr(0, dash);
  }
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const auto number = parse_number(text.substr(0, dot));
    if (!number) return std::nullopt;
    *fields[i] = *number;
    text = i < 2 ? text.substr(dot + 1) : std::string_view{};
  }
  return v;
}

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b) {
  if (const auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) {
    return c;
  }
  // A version without pre-release outranks any of its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (const auto c = compare_identifiers(a.pre_release, b.pre_release); c != 0) return c;
  return compare_identifiers(a.build, b.build);
}

}  // namespace tolvane
