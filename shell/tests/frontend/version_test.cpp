/*
 * Table test of is_newer_version(a, b), which is true only when a is strictly newer than b. The
 * rows cover bundle time stamps compared as bytes, texts that are not semantic versions, semantic
 * versions with an optional leading v, pre-release precedence, and build metadata used only to
 * break ties.
 */
#include <gtest/gtest.h>

#include "frontend/version.h"

namespace tolvane {
namespace {

// One comparison, asking whether a is newer than b.
struct VersionCase {
  const char* a;
  const char* b;
  bool newer;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
  *os << c.a << " vs " << c.b;
}

class IsNewerVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(IsNewerVersion, Compares) {
  const auto& c = GetParam();
  EXPECT_EQ(is_newer_version(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

// Equal inputs give false in every group, for example v1.0.0 against 1.0.0. A major number of
// 18446744073709551616 makes the text non-semantic, so it compares as bytes and loses to 9.0.0,
// while 18446744073709551615.0.0 still parses and wins. Once either side is not semantic, both
// compare as bytes, so abc beats 1.0.0.
INSTANTIATE_TEST_SUITE_P(
    Table, IsNewerVersion,
    ::testing::Values(
        // Bundle time stamps: byte order, the longer wins on a common prefix.
        VersionCase{"202612080348", "0", true}, VersionCase{"0", "202612080348", false},
        VersionCase{"202612080348", "202612080347", true}, VersionCase{"202612080347", "202612080348", false},
        VersionCase{"202612080348", "202612080348", false},
        VersionCase{"2026120803481", "202612080348", true}, VersionCase{"0", "", true},
        VersionCase{"", "0", false},
        // Texts that are no semantic versions compare as bytes.
        VersionCase{"1.2", "1.10", true}, VersionCase{"1.10", "1.2", false},
        VersionCase{"01.0.0", "1.0.0", false}, VersionCase{"1.0.0", "01.0.0", true},
        VersionCase{"abc", "1.0.0", true}, VersionCase{"1.0.0", "abc", false},
        VersionCase{"1.0.0-", "1.0.0", true}, VersionCase{"18446744073709551616.0.0", "9.0.0", false},
        // Semantic versions: numbers by value, a leading "v" changes nothing.
        VersionCase{"1.0.10", "1.0.9", true}, VersionCase{"1.0.9", "1.0.10", false},
        VersionCase{"v1.0.10", "1.0.9", true}, VersionCase{"1.0.10", "v1.0.9", true},
        VersionCase{"1.0.9", "v1.0.10", false}, VersionCase{"10.0.0", "9.0.0", true},
        VersionCase{"1.10.0", "1.9.9", true}, VersionCase{"v1.0.0", "1.0.0", false},
        VersionCase{"1.0.0", "v1.0.0", false}, VersionCase{"vv1.0.0", "1.0.0", false},
        VersionCase{"18446744073709551615.0.0", "9.0.0", true},
        // Pre-release precedence, the chain of the semantic-versioning rules.
        VersionCase{"1.0.0", "1.0.0-rc.1", true}, VersionCase{"1.0.0-rc.1", "1.0.0", false},
        VersionCase{"1.0.0-rc.1", "1.0.0-beta.11", true}, VersionCase{"1.0.0-beta.11", "1.0.0-beta.2", true},
        VersionCase{"1.0.0-beta.2", "1.0.0-beta.11", false}, VersionCase{"1.0.0-beta.2", "1.0.0-beta", true},
        VersionCase{"1.0.0-beta", "1.0.0-alpha.beta", true},
        VersionCase{"1.0.0-alpha.beta", "1.0.0-alpha.1", true},
        VersionCase{"1.0.0-alpha.1", "1.0.0-alpha", true}, VersionCase{"1.0.0-alpha", "1.0.0-alpha.1", false},
        VersionCase{"1.0.0-a", "1.0.0-1", true}, VersionCase{"1.0.1-alpha", "1.0.0", true},
        // Build metadata only breaks ties.
        VersionCase{"1.0.0+2", "1.0.0+1", true}, VersionCase{"1.0.0+1", "1.0.0+2", false},
        VersionCase{"1.0.0+10", "1.0.0+9", true}, VersionCase{"1.0.0+1", "1.0.0", true},
        VersionCase{"1.0.0", "1.0.0+1", false}, VersionCase{"1.0.0+b", "1.0.0+a", true},
        VersionCase{"1.0.0+zzz", "1.0.1", false}, VersionCase{"1.0.0-rc.1+zzz", "1.0.0", false}));

}  // namespace
}  // namespace tolvane
