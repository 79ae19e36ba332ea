// The floating number's scatter: three draws from the game's one generator, x then y then z,
// each within 0.75 world units, added to the point the text rises from.
#include <gtest/gtest.h>

#include "ui/text_overlay.h"

using namespace orvan;

TEST(FloatingText, ScattersAroundItsPointWithThreeDrawsOfTheGamesGenerator) {
  for (uint64_t seed : {1u, 7u, 12345u}) {
    SCOPED_TRACE(seed);
    plat::Random::Seed(seed);
    const float x = plat::Random::Range(-0.75f, 0.75f);
    const float y = plat::Random::Range(-0.75f, 0.75f);
    const float z = plat::Random::Range(-0.75f, 0.75f);
    plat::Random::Seed(seed);
    const uint64_t before = plat::Random::DrawCount();
    TextOverlay t({10, 2, -4}, "12", Color{1, 1, 1, 1}, 1);
    EXPECT_EQ(plat::Random::DrawCount() - before, 3u);
    EXPECT_FLOAT_EQ(t.pos.x, 10 + x);
    EXPECT_FLOAT_EQ(t.pos.y, 2 + y);
    EXPECT_FLOAT_EQ(t.pos.z, -4 + z);
    EXPECT_LE(std::abs(t.pos.x - 10), 0.75f);
    EXPECT_TRUE(t.useColor);
    TextOverlay plain({0, 0, 0}, "3", 1);
    EXPECT_FALSE(plain.useColor);
    EXPECT_EQ(plat::Random::DrawCount() - before, 6u);
  }
}
