// Float to int conversions of values that may come from data: exact inside an int, held at its
// ends outside it, never undefined.
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "platform/math.h"

namespace {

TEST(MathTest, ConversionsToIntHoldAtTheEndsOfInt) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float v;
    int whole, rounded;
  };
  const Case cases[] = {
      {1.5f, 1, 2},           {-1.5f, -1, -2},         {2.5f, 2, 2},         {-0.4f, 0, 0},
      {2147483520.0f, 2147483520, 2147483520},         {-2147483648.0f, INT_MIN, INT_MIN},
      {2147483648.0f, INT_MAX, INT_MAX},               {3e9f, INT_MAX, INT_MAX},
      {-3e9f, INT_MIN, INT_MIN}, {3.4e38f, INT_MAX, INT_MAX}, {inf, INT_MAX, INT_MAX},
      {-inf, INT_MIN, INT_MIN},  {nan, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::mathf::ToInt(c.v), c.whole) << c.v;
    EXPECT_EQ(plat::mathf::RoundToInt(c.v), c.rounded) << c.v;
  }
}

}  // namespace
