/*
 * Produces a repeatable stream of 64-bit words from four words of file-wide state and shapes it
 * into floats and bounded ints. Seeding spreads one number over that state and zeroes the draw
 * count. Value and both Range functions pull words from Next, shape the bits and hand the result
 * to the observer when one is set. The state is seeded with 1 during static initialisation and
 * again on every engine reset.
 */
#include "platform/random.h"

#include "platform/engine.h"

#include <algorithm>
#include <utility>

namespace plat {
namespace {
// xoshiro256** seeded through splitmix64.
uint64_t g_s[4];
// Counts words taken from Next since the last seed, not results: an int draw that rejects a word
// counts twice or more.
uint64_t g_draws = 0;
Random::Observer g_observer;

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// A state of four zeros would yield zeros for ever, since each step only xors, shifts and rotates
// it.
struct AutoSeed {
  AutoSeed() { Random::Seed(1); }
} g_autoSeed;
}  // namespace

// Every run starts from the same sequence unless it seeds its own.
ORV_ON_ENGINE_RESET("random", [] { Random::Seed(1); });

void Random::Seed(uint64_t seed) {
  uint64_t x = seed;
  for (auto& s : g_s) s = SplitMix(x);
  g_draws = 0;
}

uint64_t Random::Next() {
  uint64_t result = Rotl(g_s[1] * 5, 7) * 9;
  uint64_t t = g_s[1] << 17;
  g_s[2] ^= g_s[0];
  g_s[3] ^= g_s[1];
  g_s[1] ^= g_s[2];
  g_s[0] ^= g_s[3];
  g_s[2] ^= t;
  g_s[3] = Rotl(g_s[3], 45);
  ++g_draws;
  return result;
}

float Random::Value() {
  // 24 random bits mapped onto [0, 1] with both ends reachable.
  uint32_t bits = static_cast<uint32_t>(Next() >> 40);
  float v = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
  if (g_observer) g_observer(DrawKind::Float, v);
  return v;
}

float Random::Range(float min, float max) {
  uint32_t bits = static_cast<uint32_t>(Next() >> 40);
  float u = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
  float v = min + (max - min) * u;
  // Rounding can carry the interpolated value just past an end, and min may be the larger one.
  if (v < std::min(min, max)) v = std::min(min, max);
  if (v > std::max(min, max)) v = std::max(min, max);
  if (g_observer) g_observer(DrawKind::Float, v);
  return v;
}

int Random::Range(int min, int max) {
  int v = min;
  if (max > min) {
    // Widened first, because max - min may not fit an int.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Lemire's unbiased bounded draw.
    uint64_t x = Next() >> 32;
    uint64_t m = x * span;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < span) {
      // Low halves below 2^32 mod span would favour some results. For a span of 10 that is 6, so 0
      // to 5 are drawn again.
      uint32_t threshold = static_cast<uint32_t>((-static_cast<uint32_t>(span)) % static_cast<uint32_t>(span));
      while (low < threshold) {
        x = Next() >> 32;
        m = x * span;
        low = static_cast<uint32_t>(m);
      }
    }
    v = static_cast<int>(min + static_cast<int64_t>(m >> 32));
  } else {
    Next();  // an empty range still consumes one draw, so sequences stay aligned
  }
  if (g_observer) g_observer(DrawKind::Int, v);
  return v;
}

uint64_t Random::DrawCount() { return g_draws; }
void Random::SetObserver(Observer obs) { g_observer = std::move(obs); }

}  // namespace plat
