// Debug drawing: what the world hands a DebugDraw, in which order, and that drawing changes nothing.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics.h"
#include "platform/physics_draw.h"

using namespace plat;

namespace {

// Rounded to a thousandth, without a negative zero, so rotated shapes print plainly.
float R(float v) { return std::round(v * 1000.0f) / 1000.0f + 0.0f; }
Vec3 R(Vec3 v) { return {R(v.x), R(v.y), R(v.z)}; }

// Writes every call as a line of text.
class Recorder : public DebugDraw {
 public:
  // Kept in call order, so comparing the whole vector checks the sequence, the arguments and that
  // no extra call was made.
  std::vector<std::string> calls;
  void Sphere(const Collider& c, Vec3 p, float r) override {
    calls.push_back(fmt::format("sphere {} {} ({},{},{}) r{}", Tag(c), c.user, p.x, p.y, p.z, r));
  }
  void Box(const Collider& c, Vec3 p, Vec3 h, Quat q) override {
    // The rotation is recorded as where it sends the forward axis, so a turn about that axis
    // itself would not show. Rounding removes the tiny residue a 90 degree turn can leave.
    Vec3 fwd = R(q * Vec3::Forward());
    calls.push_back(fmt::format("box {} {} ({},{},{}) half ({},{},{}) fwd ({},{},{})", Tag(c), c.user, p.x, p.y, p.z,
                                h.x, h.y, h.z, fwd.x, fwd.y, fwd.z));
  }
  void HeightField(const Collider& c, Vec3 o, int sx, int sz, float cx, float cz, std::span<const float> h) override {
    calls.push_back(fmt::format("heights {} {} ({},{},{}) {}x{} cell {}x{} [{}]", Tag(c), c.user, o.x, o.y, o.z, sx, sz,
                                cx, cz, fmt::join(h, ",")));
  }
  void Bounds(const Collider& c, Vec3 lo, Vec3 hi) override {
    // Bounds of a turned box carry float error too, so both corners are rounded before they are
    // printed.
    lo = R(lo);
    hi = R(hi);
    calls.push_back(fmt::format("bounds {} ({},{},{})-({},{},{})", c.user, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z));
  }
  void GridLevel(int level, float cell, Vec3 lo, Vec3 hi) override {
    calls.push_back(fmt::format("level {} cell {} x {}..{} z {}..{}", level, cell, lo.x, hi.x, lo.z, hi.z));
  }
  void GridCell(int level, Vec3 lo, Vec3 hi, int n) override {
    calls.push_back(fmt::format("cell {} x {}..{} z {}..{} n{}", level, lo.x, hi.x, lo.z, hi.z, n));
  }

 private:
  // Prefix shared by the shape lines: a trigger on layer 3 gives "L3 trigger", a disabled collider
  // on layer 5 gives "L5 off".
  static std::string Tag(const Collider& c) {
    return fmt::format("L{}{}{}", c.layer, c.trigger ? " trigger" : "", c.enabled ? "" : " off");
  }
};

TEST(PhysicsDraw, CollidersInIndexOrderWithTheirShapesLayersAndFlags) {
  PhysicsWorld w;
  ColliderId s = w.AddSphere(1, 2, {1, 2, 3}, 0.5f);
  // The quarter turn about y swaps the x and z half extents, so the bounds are 5 +- 3, 0 +- 2 and
  // 0 +- 1.
  w.AddBox(2, 3, {5, 0, 0}, Quat::AngleAxis(90, Vec3::Up()), {1, 2, 3}, true);
  // 2 x 2 samples make a single 10 x 5 cell. Heights 0 to 3 above the origin's y of -1 give bounds
  // from -1 to 2.
  w.AddHeightField(3, 4, {0, -1, 0}, 2, 2, 10, 5, {0, 1, 2, 3});
  ColliderId gone = w.AddSphere(4, 2, {0, 0, 0}, 1);
  ColliderId off = w.AddSphere(5, 5, {9, 9, 9}, 2);
  // User 4 must leave no line behind, while the disabled sphere after it is still drawn, tagged
  // off.
  w.Remove(gone);
  w.SetEnabled(off, false);
  // Edited after adding, so the expected lines hold the new centre and radius: 1 +- 0.75 gives
  // 0.25 to 1.75 in x.
  w.SetSphere(s, {1, 2, 4}, 0.75f);

  Recorder all;
  all.parts = DebugDraw::kShapes | DebugDraw::kBounds;
  w.Draw(all);
  const std::vector<std::string> expected = {
      "sphere L2 1 (1,2,4) r0.75",
      "bounds 1 (0.25,1.25,3.25)-(1.75,2.75,4.75)",
      "box L3 trigger 2 (5,0,0) half (1,2,3) fwd (1,0,0)",
      "bounds 2 (2,-2,-1)-(8,2,1)",
      "heights L4 3 (0,-1,0) 2x2 cell 10x5 [0,1,2,3]",
      "bounds 3 (0,-1,0)-(10,2,5)",
      "sphere L5 off 5 (9,9,9) r2",
      "bounds 5 (7,7,7)-(11,11,11)",
  };
  EXPECT_EQ(all.calls, expected);

  Recorder some;  // shapes only, on two layers
  w.Draw(some, LayerSet::Of(3) | LayerSet::Of(5));
  // Shape and bounds lines alternate in the full list, so 2 and 6 are the shapes on layers 3 and
  // 5. The parts are left at their default here, which must not include bounds.
  EXPECT_EQ(some.calls, (std::vector<std::string>{expected[2], expected[6]}));

  // Overrides one callback only, and checks that the collider passed in carries the same id that
  // AddSphere returned.
  struct : DebugDraw {
    std::vector<ColliderId> seen;
    void Sphere(const Collider& c, Vec3, float) override { seen.push_back(c.id); }
  } byId;
  w.Draw(byId, LayerSet::Of(2));
  EXPECT_EQ(byId.seen, std::vector<ColliderId>{s});
}

TEST(PhysicsDraw, TheGridAsLastBuiltCellByCellAndDrawingChangesNothing) {
  PhysicsWorld w(PhysicsConfig{4.0f, 8, 2});
  // Enough small spheres that a query builds the grid: 80 in cell (0, 0), 20 in cell (2, 1).
  for (int i = 0; i < 80; ++i) w.AddSphere(100 + i, 1, {1 + 0.01f * i, 0, 1}, 0.1f);
  // With 4-unit cells, x = 9 falls in column 2 (8..12) and z = 5 in row 1 (4..8).
  for (int i = 0; i < 20; ++i) w.AddSphere(200 + i, 2, {9, 3, 5}, 0.1f);
  w.AddSphere(300, 1, {0, 0, 0}, 100);  // too big for any level: in no cell

  Recorder before;
  before.parts = DebugDraw::kGrid;
  w.Draw(before);
  EXPECT_TRUE(before.calls.empty()) << "not built yet, and drawing does not build it";

  std::vector<ColliderId> hits;
  // Called for its side effect of building the grid; the hits are kept to compare with the same
  // query after drawing.
  w.OverlapSphere({0, 0, 0}, 1, LayerSet::All(), hits);
  Recorder grid;
  grid.parts = DebugDraw::kGrid;
  w.Draw(grid);
  EXPECT_EQ(grid.calls, (std::vector<std::string>{
                            "level 0 cell 4 x 0..12 z 0..8",
                            "cell 0 x 0..4 z 0..4 n80",
                            "cell 0 x 8..12 z 4..8 n20",
                        }));
  Recorder layer2;
  layer2.parts = DebugDraw::kGrid;
  w.Draw(layer2, LayerSet::Of(2));
  // The two calls are the level line and cell (2, 1); cell (0, 0) holds only layer 1.
  EXPECT_EQ(layer2.calls.size(), 2u) << "cells without colliders on the drawn layers are left out";

  // Drawing again gives the same calls and the queries the same answers.
  std::vector<ColliderId> again;
  w.OverlapSphere({0, 0, 0}, 1, LayerSet::All(), again);
  // Vector equality also demands the same order of ids, not just the same set.
  EXPECT_EQ(again, hits);
  Recorder twice;
  twice.parts = DebugDraw::kGrid;
  w.Draw(twice);
  EXPECT_EQ(twice.calls, grid.calls);
}

}  // namespace
