// What a bot sees of a level, as a player sees it on screen: the creeps' routes, the free cells
// of the build platforms with the screen point a player would tap for each, the towers it has
// built, and what it can afford.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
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
// What RouteSamples samples: each path's current route, its sections' points one after another
// (one list per path, in the order of the scene). Reuses the lists in `out`.
void RoutePoints(std::vector<std::vector<Vec3>>& out);
// RouteSamples of those routes.
std::vector<Vec3> SamplesAlong(const std::vector<std::vector<Vec3>>& routes, float step);
// The same points, to the bit.
inline bool SameRoutes(const std::vector<std::vector<Vec3>>& a, const std::vector<std::vector<Vec3>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].size() != b[i].size() ||
        (!a[i].empty() && std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(Vec3)) != 0))
      return false;
  return true;
}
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

// Route samples with the ground box of every run of kRun consecutive ones, so a look-up of the
// samples within reach of a point skips whole runs that lie out of reach along x or z. The
// samples it finds, and their order, are the ones a test of every sample would find.
class RouteSampleSet {
 public:
  static constexpr size_t kRun = 16;
  void Assign(std::vector<Vec3> samples) {
    samples_ = std::move(samples);
    boxes_.clear();
    for (size_t first = 0; first < samples_.size(); first += kRun) {
      const size_t last = std::min(samples_.size(), first + kRun);
      Box b{samples_[first].x, samples_[first].x, samples_[first].z, samples_[first].z};
      for (size_t i = first + 1; i < last; ++i) {
        b.minX = std::min(b.minX, samples_[i].x);
        b.maxX = std::max(b.maxX, samples_[i].x);
        b.minZ = std::min(b.minZ, samples_[i].z);
        b.maxZ = std::max(b.maxZ, samples_[i].z);
      }
      boxes_.push_back(b);
    }
  }
  const std::vector<Vec3>& Samples() const { return samples_; }
  size_t Size() const { return samples_.size(); }
  // fn(i) for every sample i with WithinFlat(sample, at, r), in increasing i.
  template <class Fn>
  void ForEachWithin(Vec3 at, float r, Fn&& fn) const {
    // The same reach as WithinFlat's quick test. A sample's offset from `at` along x is never
    // nearer zero than the box edge's offset (rounding keeps order), so a run whose box lies
    // beyond reach on one side holds no sample that the full test would accept.
    const float reach = r * 1.0001f;
    const size_t n = samples_.size();
    for (size_t b = 0, first = 0; first < n; ++b, first += kRun) {
      const Box& box = boxes_[b];
      const float below = box.minX - at.x, above = at.x - box.maxX;
      const float nearZ = box.minZ - at.z, farZ = at.z - box.maxZ;
      if ((below > reach && below > 1e-18f) || (above > reach && above > 1e-18f) ||
          (nearZ > reach && nearZ > 1e-18f) || (farZ > reach && farZ > 1e-18f))
        continue;
      const size_t last = std::min(n, first + kRun);
      for (size_t i = first; i < last; ++i)
        if (WithinFlat(samples_[i], at, r)) fn(i);
    }
  }

 private:
  struct Box {
    float minX, maxX, minZ, maxZ;
  };
  std::vector<Vec3> samples_;
  std::vector<Box> boxes_;
};

}  // namespace orvan::app
