// The physics world's per-collider records, shared by platform/physics*.cpp (not for game code).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/physics.h"
#include "platform/physics_shapes.h"

namespace plat {

// Candidate::flags.
constexpr uint8_t kAlive = 1, kEnabled = 2, kTrigger = 4;
constexpr uint8_t kLive = kAlive | kEnabled;

// What a query reads for every candidate, in half a cache line: the broadphase's cost is
// dominated by fetching these for colliders scattered through memory.
struct alignas(32) PhysicsWorld::Candidate {
  Vec3 c;     // bounding sphere; exact for sphere colliders
  float r = 0;
  uint32_t layerBit = 0;
  uint32_t stamp = 0;  // last ray walk that met this collider (it may see a cell twice)
  uint32_t gen = 0;    // the slot's generation while it holds a collider
  uint8_t flags = 0;
  ShapeKind kind = ShapeKind::Sphere;
};
static_assert(sizeof(PhysicsWorld::Candidate) == 32);

// The rest of a collider: what only the exact tests and the bookkeeping read. A sphere's centre
// and radius are its candidate's bounding sphere, so moving one never touches this record.
struct PhysicsWorld::Slot {
  int layer = 0;
  Vec3 lo, hi;  // world-aligned bounds of a box or height field (a sphere's follow from its candidate)
  // Box
  shapes::Box box;
  // Height field
  Vec3 origin;
  int sx = 0, sz = 0;
  float cellX = 1, cellZ = 1, hMin = 0, hMax = 0;
  std::vector<float> heights;

  float H(int x, int z) const { return heights[static_cast<size_t>(z) * sx + x]; }
  Vec3 HfPoint(int x, int z) const {
    return {origin.x + static_cast<float>(x) * cellX, origin.y + H(x, z), origin.z + static_cast<float>(z) * cellZ};
  }
  // Cell (x, z), triangle 0 or 1; both share the diagonal (x, z)-(x+1, z+1).
  shapes::Tri HfTri(int x, int z, int which) const {
    Vec3 p00 = HfPoint(x, z), p11 = HfPoint(x + 1, z + 1);
    if (which == 0) return {p00, HfPoint(x, z + 1), p11};
    return {p00, p11, HfPoint(x + 1, z)};
  }
  // Cells of the footprint whose x/z range meets [lo, hi] (inclusive); false when none.
  bool HfCells(float loX, float hiX, float loZ, float hiZ, int& x0, int& x1, int& z0, int& z1) const {
    float fx = static_cast<float>(sx - 1) * cellX, fz = static_cast<float>(sz - 1) * cellZ;
    if (hiX < origin.x || loX > origin.x + fx || hiZ < origin.z || loZ > origin.z + fz) return false;
    auto idx = [](float v, int n) {
      float c = std::floor(v);
      if (!(c > 0.0f)) return 0;
      if (c > static_cast<float>(n)) return n;
      return static_cast<int>(c);
    };
    x0 = idx((loX - origin.x) / cellX, sx - 2);
    x1 = idx((hiX - origin.x) / cellX, sx - 2);
    z0 = idx((loZ - origin.z) / cellZ, sz - 2);
    z1 = idx((hiZ - origin.z) / cellZ, sz - 2);
    return true;
  }
};

// A collider's world-aligned bounds.
inline void BoundsOf(const PhysicsWorld::Candidate& h, const PhysicsWorld::Slot& s, Vec3& lo, Vec3& hi) {
  if (h.kind == ShapeKind::Sphere) {
    const Vec3 r{h.r, h.r, h.r};
    lo = h.c - r;
    hi = h.c + r;
  } else {
    lo = s.lo;
    hi = s.hi;
  }
}

}  // namespace plat
