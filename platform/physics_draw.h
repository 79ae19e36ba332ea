// Debug drawing of the physics world, in the manner of Box2D's debug draw: the world walks its
// colliders and its broadphase grid and calls a DebugDraw for each part, so a renderer can show
// colliders and grids before any mesh exists (and a test can see what the world holds).
//
//   struct Wire : plat::DebugDraw {
//     void Sphere(const Collider& c, Vec3 center, float radius) override { ... }
//   } wire;
//   plat::Physics::World().Draw(wire, plat::LayerSet::All());
#pragma once

#include <cstdint>
#include <span>

#include "platform/physics.h"

namespace plat {

class DebugDraw {
 public:
  // What each shape call says about its collider.
  struct Collider {
    ColliderId id;
    uint64_t user = 0;  // as given to the world (the engine's Collider component)
    int layer = 0;
    bool trigger = false;
    bool enabled = true;  // disabled colliders exist but take no part in queries
  };
  // Which parts Draw visits (the `parts` bits).
  static constexpr uint32_t kShapes = 1;  // Sphere, Box, HeightField
  static constexpr uint32_t kBounds = 2;  // Bounds of each collider
  static constexpr uint32_t kGrid = 4;    // GridLevel and GridCell
  uint32_t parts = kShapes | kGrid;

  virtual ~DebugDraw() = default;
  virtual void Sphere(const Collider& c, Vec3 center, float radius) {}
  virtual void Box(const Collider& c, Vec3 center, Vec3 halfExtents, Quat rotation) {}
  // samplesX by samplesZ heights, row-major (heights[z * samplesX + x]); sample (x, z) lies at
  // origin + (x * cellSizeX, height, z * cellSizeZ). `heights` is valid during the call only.
  virtual void HeightField(const Collider& c, Vec3 origin, int samplesX, int samplesZ, float cellSizeX,
                           float cellSizeZ, std::span<const float> heights) {}
  // The world-aligned box around a collider.
  virtual void Bounds(const Collider& c, Vec3 lo, Vec3 hi) {}
  // One level of the broadphase grid as it was last built (queries rebuild it; drawing does
  // not): cells of edge `cellSize` over x in [lo.x, hi.x] and z in [lo.z, hi.z]; lo.y and hi.y
  // span the centres of the colliders listed in it.
  virtual void GridLevel(int level, float cellSize, Vec3 lo, Vec3 hi) {}
  // A cell of that level listing `colliders` colliders on the drawn layers; empty cells are
  // not visited. Colliders too big for the grid, height fields, and colliders that changed
  // cell since the grid was built are in no cell.
  virtual void GridCell(int level, Vec3 lo, Vec3 hi, int colliders) {}
};

}  // namespace plat
