// Whole numbers read from request bodies, without a service: only values
// that convert exactly are taken; anything past the range is refused rather
// than wrapped or converted with undefined behaviour.
#include <gtest/gtest.h>

#include "http/fields.h"

namespace tolvane::http {
namespace {

TEST(WholeNumberTest, TakesOnlyValuesThatConvertExactly) {
  struct Case {
    const char* json;
    std::optional<std::int64_t> expected;
  };
  for (const Case& c : std::vector<Case>{
           {"42", 42},
           {"-7", -7},
           {"9223372036854775807", INT64_MAX},
           {"18446744073709551615", std::nullopt},
           {"3.0", 3},
           {"-3.0", -3},
           {"3.5", std::nullopt},
           {"8999999999999999.0", 8999999999999999},
           {"9223372036854775808.0", std::nullopt},
           {"2.5e63", std::nullopt},
           {"-1e300", std::nullopt},
           {"\"5\"", std::nullopt},
           {"true", std::nullopt},
       }) {
    EXPECT_EQ(whole_number(nlohmann::json::parse(c.json)), c.expected) << c.json;
  }
}

}  // namespace
}  // namespace tolvane::http
