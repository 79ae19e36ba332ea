// The bots' reach test on the ground plane: the quick answer is the square-root one in every
// case, so the bots choose the same cells and upgrades as they did with the full distance.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "app/bot_world.h"

namespace {

using orvan::app::FlatDistance;
using orvan::app::WithinFlat;
using plat::Vec3;

bool Slow(Vec3 a, Vec3 b, float r) { return FlatDistance(a, b) <= r; }

TEST(WithinFlat, AgreesWithTheDistanceAtTheEdges) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  struct Case {
    Vec3 a, b;
    float r;
  };
  const Case cases[] = {
      {{0, 0, 0}, {3, 0, 4}, 5},          {{0, 0, 0}, {3, 0, 4}, std::nextafter(5.0f, 0.0f)},
      {{0, 0, 0}, {1e-30f, 0, 0}, 0},     {{0, 0, 0}, {0, 0, 1e-20f}, tiny},
      {{0, 0, 0}, {1e-18f, 0, 1e-18f}, 0}, {{0, 0, 0}, {2e-18f, 0, 0}, 1e-18f},
      {{0, 0, 0}, {1, 0, 0}, -1},         {{0, 0, 0}, {0, 0, 0}, -0.0f},
      {{0, 0, 0}, {1, 0, 0}, nan},        {{nan, 0, 0}, {1, 0, 0}, 1},
      {{0, 0, 0}, {inf, 0, 0}, 1e30f},    {{0, 0, 0}, {1e30f, 0, 0}, inf},
      {{0, 0, 0}, {3e38f, 0, 3e38f}, 3e38f}, {{0, 5, 0}, {0, -7, 0}, 0},
      {{1, 0, 1}, {1.0001f, 0, 1}, 1e-4f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WithinFlat(c.a, c.b, c.r), Slow(c.a, c.b, c.r)) << c.b.x << " " << c.b.z << " r=" << c.r;
}

TEST(WithinFlat, AgreesWithTheDistanceNearTheRim) {
  // Points scattered over a few scales, tested against the exact distance and its neighbours.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const float scales[] = {1e-12f, 1e-3f, 1.0f, 40.0f, 1e6f};
  int disagreements = 0;
  for (float s : scales)
    for (int i = 0; i < 20000; ++i) {
      Vec3 a(unit(rng) * s, 0, unit(rng) * s), b(unit(rng) * s, 0, unit(rng) * s);
      const float d = FlatDistance(a, b);
      for (float r : {d, std::nextafter(d, 0.0f), std::nextafter(d, 1e30f), d * 0.99995f, d * 1.00005f,
                      std::fabs(a.x - b.x), std::fabs(a.z - b.z)})
        disagreements += WithinFlat(a, b, r) != Slow(a, b, r);
    }
  EXPECT_EQ(disagreements, 0);
}

}  // namespace
