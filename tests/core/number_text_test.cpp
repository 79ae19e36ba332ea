// Numbers as the player reads them: fixed decimals, halves away from zero.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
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

// The browser build's standard library has no floating-point to_chars; its stand-in must give
// the same text for every float, or a description would read differently there.
TEST(NumberText, ShortestFixedMatchesToChars) {
  auto expected = [](float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
  };
  const float edges[] = {0.0f, 1e-45f, 1e-30f, 0.0001f, 0.00001f, 0.1f, 0.15f, 1, 2.675f, 1e7f, 16777215.0f,
                         16777216.0f, 16777218.0f, 1e20f, std::numeric_limits<float>::max()};
  for (float v : edges) EXPECT_EQ(orvan::ShortestFixed(v), expected(v)) << v;
  // Every 9,973rd bit pattern of the positive finite floats.
  for (uint32_t bits = 0; bits < 0x7f800000u; bits += 9973) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    ASSERT_EQ(orvan::ShortestFixed(v), expected(v)) << "bits " << bits;
  }
}

}  // namespace
