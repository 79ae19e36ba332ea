// The bots' reach test on the ground plane: the quick answer is the square-root one in every
// case, so the bots choose the same cells and upgrades as they did with the full distance.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "app/bot_world.h"

namespace {

using orvan::app::FlatDistance;
using orvan::app::RouteSampleSet;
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

// The look-up over runs of samples finds exactly the samples, in the order, that testing every
// one finds: on a winding route (runs that double back), with points and ranges right at the
// rim of a run's box, and with samples that are not finite.
TEST(RouteSampleSet, FindsWhatTheFullScanFinds) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float scale : {1e-3f, 1.0f, 50.0f, 1e6f}) {
    std::vector<Vec3> pts;
    Vec3 p(0, 0, 0);
    for (int i = 0; i < 203; ++i) {  // not a whole number of runs
      p = p + Vec3(unit(rng), 0, unit(rng)) * scale;
      pts.push_back(p);
    }
    pts[40] = Vec3(nan, 0, 1);
    pts[77] = Vec3(inf, 0, -inf);
    pts[16] = Vec3(nan, 0, nan);  // first of a run
    RouteSampleSet set;
    set.Assign(pts);
    int mismatches = 0, hits = 0;
    for (int q = 0; q < 3000; ++q) {
      const Vec3& s = pts[static_cast<size_t>(q) % pts.size()];
      Vec3 at = q % 3 == 0 ? s + Vec3(unit(rng), 0, unit(rng)) * scale * 4.0f : s;
      float r = q % 3 == 1 ? FlatDistance(s, at) : std::fabs(unit(rng)) * scale * 3.0f;
      if (q % 7 == 0) r = std::nextafter(std::fabs(s.x - at.x + scale), 0.0f);
      std::vector<size_t> want, got;
      for (size_t i = 0; i < pts.size(); ++i)
        if (WithinFlat(pts[i], at, r)) want.push_back(i);
      set.ForEachWithin(at, r, [&](size_t i) { got.push_back(i); });
      mismatches += want != got;
      hits += static_cast<int>(got.size());
    }
    EXPECT_EQ(mismatches, 0) << "scale " << scale;
    EXPECT_GT(hits, 0);
  }
  RouteSampleSet empty;
  empty.Assign({});
  empty.ForEachWithin(Vec3(0, 0, 0), 1e30f, [](size_t) { ADD_FAILURE(); });
}

// The capable bot samples the routes again only when SameRoutes says they changed: any point
// that differs in any bit, in any path's list, or a list more or less, is a change.
TEST(SameRoutes, SeesEveryChangedPoint) {
  using Routes = std::vector<std::vector<Vec3>>;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Routes two = {{{0, 0, 0}, {1, 0, 2}}, {{5, 0, 5}, {6, 0, 5}, {7, 0, 5}}};
  Routes nudged = two;
  nudged[1][2].z = std::nextafter(5.0f, 6.0f);
  Routes signedZero = two;
  signedZero[0][0].x = -0.0f;
  Routes shorter = two;
  shorter[1].pop_back();
  const Routes withNan = {{{nan, 0, 0}}};
  struct Case {
    Routes a, b;
    bool same;
  };
  const Case cases[] = {
      {two, two, true},           {{}, {}, true},        {withNan, withNan, true},
      {two, nudged, false},       {two, signedZero, false}, {two, shorter, false},
      {two, {two[0]}, false},     {two, {}, false},      {{{}}, {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orvan::app::SameRoutes(c.a, c.b), c.same) << c.a.size() << " vs " << c.b.size();
    EXPECT_EQ(orvan::app::SameRoutes(c.b, c.a), c.same);
  }
}

}  // namespace
