#include "config/decimal_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace skeindo {
namespace {

TEST(ParseDecimalTest, ReadsLikeAtoiAndSaturates) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"15", 15},
      {"+7", 7},
      {"-5", -5},
      {"20x", 20},
      {"x20", 0},
      {"", 0},
      {"-", 0},
      {"--3", 0},
      {"+-3", 0},
      {"- 3", 0},
      {" \t\n\v\f\r42", 42},
      {"007", 7},
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"99999999999999999999999", kMax},
      {"-2147483648", kMin},
      {"-2147483649", kMin},
      {"-99999999999999999999999", kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDecimal(c.text), c.value);
  }
}

}  // namespace
}  // namespace skeindo
