/*
 * Reports the stored world to a DebugDraw in two passes, first the per-collider arrays that share
 * one index, then the grid's cell arrays exactly as the last rebuild and later entry moves left
 * them.
 */
#include "platform/physics_draw.h"

#include "platform/physics_records.h"

namespace plat {

// Colliders in index order (each shape, then its bounds), then the grid level by level, each
// level's cells row by row (z outer), so the same world always draws the same way.
void PhysicsWorld::Draw(DebugDraw& draw, LayerSet layers) const {
  if (draw.parts & (DebugDraw::kShapes | DebugDraw::kBounds)) {
    for (uint32_t i = 0; i < slots_.size(); ++i) {
      const Candidate& h = candidates_[i];
      const Slot& s = slots_[i];
      // Removed colliders leave their slot in the table, so kAlive is tested; disabled ones pass.
      if (!(h.flags & kAlive) || !layers.contains(s.layer)) continue;
      const DebugDraw::Collider c{{i, h.gen}, users_[i], s.layer, (h.flags & kTrigger) != 0, (h.flags & kEnabled) != 0};
      if (draw.parts & DebugDraw::kShapes) {
        switch (h.kind) {
          case ShapeKind::Sphere: draw.Sphere(c, h.c, h.r); break;
          case ShapeKind::Box:
            // The slot keeps only the box's axes, so the rotation is rebuilt from them.
            draw.Box(c, s.box.c, s.box.h, Quat::FromBasis(s.box.ax[0], s.box.ax[1], s.box.ax[2]));
            break;
          case ShapeKind::HeightField:
            draw.HeightField(c, s.origin, s.sx, s.sz, s.cellX, s.cellZ, s.heights);
            break;
        }
      }
      if (draw.parts & DebugDraw::kBounds) {
        Vec3 lo, hi;
        BoundsOf(h, s, lo, hi);
        draw.Bounds(c, lo, hi);
      }
    }
  }
  if (!(draw.parts & DebugDraw::kGrid)) return;
  for (int l = 0; l < cfg_.levels; ++l) {
    const Level& g = grid_[l];
    if (!g.built) continue;
    auto at = [&](int32_t cx, int32_t cz, float y) {
      // Cell numbers are signed and count from the world origin: with edge 4, cell -2 starts at
      // -8.
      return Vec3{static_cast<float>(cx) * g.cell, y, static_cast<float>(cz) * g.cell};
    };
    draw.GridLevel(l, g.cell, at(g.ox, g.oz, g.lo.y), at(g.ox + g.nx, g.oz + g.nz, g.hi.y));
    for (int32_t z = 0; z < g.nz; ++z) {
      for (int32_t x = 0; x < g.nx; ++x) {
        const uint32_t cell = g.Cell(x, z);
        int n = 0;
        // Takes the lowest set bit each turn: 0b1010 gives 2, then 8. Masking with g.layers
        // matters because Block needs a layer that has a block.
        for (uint32_t m = layers.bits & g.layers; m; m &= m - 1) {
          const uint32_t b = g.Block(m & (~m + 1)) + cell;
          // Entries of disabled or removed colliders have layer bit 0 and are not counted.
          for (uint32_t k = cellStart_[b]; k < cellStart_[b + 1]; ++k)
            if (elayer_[k] & layers.bits) ++n;
        }
        if (n > 0) draw.GridCell(l, at(g.ox + x, g.oz + z, g.lo.y), at(g.ox + x + 1, g.oz + z + 1, g.hi.y), n);
      }
    }
  }
}

}  // namespace plat
