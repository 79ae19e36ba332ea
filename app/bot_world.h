// What a bot sees of a level, as a player sees it on screen: the creeps' routes, the free cells
// of the build platforms with the screen point a player would tap for each, the towers it has
// built, and what it can afford.
#pragma once

#include <cmath>
#include <vector>

#include "core/common.h"

namespace orvan {
class PlatformTD;
class UnitTower;
}  // namespace orvan

namespace orvan::app {

struct BuildCell {
  Vec3 world;   // cell centre on the platform's top
  Vec3 screen;  // where a player would tap
  PlatformTD* platform;
};

// Points every `step` along every path's current route, section by section.
std::vector<Vec3> RouteSamples(float step);
// The cells of every build platform that the main camera sees (an even spread of them on a
// huge platform).
std::vector<BuildCell> BuildCells();
// The player's towers in play (no sample towers, none destroyed or parked off the field).
std::vector<UnitTower*> PlayerTowers();
// Index in the build manager's tower list of the tower with this catalogue id, or -1.
int TowerIndex(int catalogID);
bool Affordable(const RscValues& cost);
// Distance on the ground plane.
inline float FlatDistance(Vec3 a, Vec3 b) {
  float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}
// FlatDistance(a, b) <= r, to the last bit, without the square root for points that are out of
// reach along x or z alone. (The rounded distance is never below the larger offset, and the
// test keeps a margin besides; below 1e-18 a square can vanish, so tiny offsets always take the
// full test.)
inline bool WithinFlat(Vec3 a, Vec3 b, float r) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  const float reach = r * 1.0001f, ax = std::fabs(dx), az = std::fabs(dz);
  if ((ax > reach && ax > 1e-18f) || (az > reach && az > 1e-18f)) return false;
  return std::sqrt(dx * dx + dz * dz) <= r;
}

}  // namespace orvan::app
