/*
 * Reseeding must replay the same floats, integer draws must cover the lower bound up to but
 * excluding the upper, and float bounds may come reversed.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/random.h"

using plat::Random;

TEST(Random, SameSeedSameSequenceAndRangesHold) {
  Random::Seed(42);
  std::vector<float> a;
  for (int i = 0; i < 100; ++i) a.push_back(Random::Range(0.0f, 1.0f));
  Random::Seed(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a[i], Random::Range(0.0f, 1.0f));

  std::set<int> seen;
  for (int i = 0; i < 1000; ++i) {
    int v = Random::Range(3, 7);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 7);
    seen.insert(v);
    float f = Random::Range(5.0f, -5.0f);
    ASSERT_GE(f, -5.0f);
    ASSERT_LE(f, 5.0f);
  }
  EXPECT_EQ(seen.size(), 4u);
  // An empty integer range yields its bound.
  EXPECT_EQ(Random::Range(4, 4), 4);
}
