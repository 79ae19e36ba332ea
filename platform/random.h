// The one seedable uniform random generator of the game. Its sequence is the same on every
// platform (no standard-library distributions), so a seed replays a game exactly.
#pragma once

#include <cstdint>
#include <functional>

namespace plat {

class Random {
 public:
  static void Seed(uint64_t seed);
  // Uniform float in the closed range [min, max] (either order).
  static float Range(float min, float max);
  // Uniform int in the half-open range [min, max); returns min when max <= min.
  static int Range(int min, int max);
  // Uniform float in [0, 1].
  static float Value();
  static uint64_t DrawCount();

  // Observer called after every draw with its result (as float for float draws); tests record draws.
  enum class DrawKind { Float, Int };
  using Observer = std::function<void(DrawKind, double value)>;
  static void SetObserver(Observer obs);

 private:
  static uint64_t Next();
};

}  // namespace plat
