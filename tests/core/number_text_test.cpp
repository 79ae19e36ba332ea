// Numbers as the player reads them: fixed decimals, halves away from zero.
#include <gtest/gtest.h>

#include <limits>

#include "core/number_text.h"

using orvan::FormatNumber;

namespace {

TEST(NumberText, FixedDecimalsWithHalvesAwayFromZero) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    int decimals;
    const char* text;
  } cases[] = {
      {2.5f, 0, "3"},        {3.5f, 0, "4"},      {-2.5f, 0, "-3"},  {2.49f, 0, "2"},     {12, 0, "12"},
      {1.25f, 1, "1.3"},     {1.35f, 1, "1.4"},   {0.15f, 1, "0.2"},  {1.05f, 1, "1.1"},   {2.675f, 2, "2.68"},
      {9.96f, 1, "10.0"},    {99.5f, 0, "100"},   {3, 1, "3.0"},      {0, 1, "0.0"},       {1.24f, 1, "1.2"},
      {-0.4f, 0, "0"},       {-0.04f, 1, "0.0"},  {-0.05f, 1, "-0.1"}, {1e-30f, 1, "0.0"}, {0.5f, 0, "1"},
      {16777216, 0, "16777216"}, {1e20f, 0, "100000002004087734272"},
      {inf, 0, "inf"},       {-inf, 1, "-inf"},   {std::numeric_limits<float>::quiet_NaN(), 0, "nan"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value, c.decimals), c.text) << c.value << " / " << c.decimals;
}

}  // namespace
