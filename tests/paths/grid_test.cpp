// Platform grids: cell counts from the platform's scale, node positions on the ground under each
// cell, obstacle cells, and the order and reach of each node's links.
#include <gtest/gtest.h>

#include <limits>

#include "tests/common/build_world.h"
#include "platform/log.h"

namespace orvtest {
namespace {

class GridTest : public BuildWorld {};

TEST_F(GridTest, FormatRoundsTheScaleToWholeCellsHalvesToEven) {
  struct Case {
    Vec3 scale;
    float g;
    Vec2 cells;
  };
  const Case cases[] = {
      {{3.5f, 1, 2.5f}, 1, {4, 2}},  // 3.5 -> 4, 2.5 -> 2
      {{0.3f, 1, 0.3f}, 1, {1, 1}},  // never fewer than one cell
      {{6, 1, 4.4f}, 1.5f, {4, 3}},
      {{4.5f, 2, 7.5f}, 1.5f, {3, 5}},
      // Beyond any platform a level may have: counted without overflow, refused later.
      {{1e10f, 1, 3.4e38f}, 1, {1e9f, 1e9f}},
      {{-5, 1, std::numeric_limits<float>::infinity()}, 1, {1, 1e9f}},
  };
  MakeManagers();
  for (const Case& c : cases) {
    PlatformTD* p = MakePlatform({0, 0, 0}, c.scale, 0);
    p->gameObject().SetEulerAngles({10, 30, 5});
    p->Format(c.g, true);
    EXPECT_EQ(p->size, c.cells) << c.scale.x << " x " << c.scale.z;
    Vec3 ls = p->gameObject().localScale();
    EXPECT_FLOAT_EQ(ls.x, c.cells.x * c.g);
    EXPECT_FLOAT_EQ(ls.y, 1);
    EXPECT_FLOAT_EQ(ls.z, c.cells.y * c.g);
    Vec3 e = p->gameObject().eulerAngles();  // only the yaw is kept
    EXPECT_NEAR(e.x, 0, 1e-3);
    EXPECT_NEAR(e.z, 0, 1e-3);
    EXPECT_NEAR(e.y, 30, 1e-3);
  }
}

TEST_F(GridTest, APlatformLargerThanTheLargestGetsNoGridAndSaysSo) {
  BuildManager* bm = MakeManagers(1);
  bm->instance = bm;
  PlatformTD* p = MakePlatform({0, 0, 0}, {1000, 1, 251}, 0);  // 251,000 cells
  p->Format(1, false);
  plat::LogCapture log;
  p->GenerateNode();
  EXPECT_TRUE(!p->GetNodeGraph() || p->GetNodeGraph()->Empty());
  EXPECT_EQ(log.Count("the largest platform has 250000 cells"), 1);
}

TEST_F(GridTest, NodesSitOnTheGroundUnderEachCellAndObstaclesCloseTheirCell) {
  BuildManager* bm = MakeManagers(1);
  bm->instance = bm;
  PlatformTD* p = MakePlatform({10, 2, 0}, {4, 1, 3}, 90);
  Obstacle({10, 2.6f, 0.5f});  // cell centre at local (0.5, -?) after the turn: see below
  p->Format(1, false);
  p->GenerateNode();
  NodeGraph* g = p->GetNodeGraph();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->Size(), 12);
  EXPECT_EQ(g->Columns(), 4);
  EXPECT_EQ(g->Rows(), 3);
  // Row-major from the corner at local (-0.5, 0, -0.5); the platform is turned 90 degrees, so
  // columns run along world -z and rows along world +x.
  SceneObject o = p->gameObject();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      const NodeTD& n = (*g)[r * 4 + c];
      Vec3 expect = o.TransformPoint({-0.5f, 0, -0.5f}) + o.rotation() * Vec3(c + 0.5f, 0, r + 0.5f);
      EXPECT_NEAR(n.pos.x, expect.x, 1e-4);
      EXPECT_NEAR(n.pos.z, expect.z, 1e-4);
      if (n.walkable) { EXPECT_NEAR(n.pos.y, 2.5f, 1e-4) << n.ID; }  // top of the platform box
      EXPECT_EQ(n.ID, r * 4 + c);
    }
  }
  // Exactly the cell holding the rock is closed, and it keeps no links.
  int closed = 0;
  for (const NodeTD& n : g->Nodes()) {
    if (n.walkable) continue;
    ++closed;
    EXPECT_LT(Vec3::Distance({n.pos.x, 0, n.pos.z}, {10, 0, 0.5f}), 0.75f);
    EXPECT_TRUE(n.neighbourNode.empty());
  }
  EXPECT_EQ(closed, 1);
}

TEST_F(GridTest, CellWithNoGroundUnderItIsClosed) {
  BuildManager* bm = MakeManagers(1);
  bm->instance = bm;
  PlatformTD* p = MakePlatform({0, 0, 0}, {3, 1, 1});
  p->Format(1, false);
  // The platform's own collider is off: no ground anywhere.
  p->GetComponent<BoxCollider>()->SetEnabled(false);
  p->GenerateNode();
  for (const NodeTD& n : p->GetNodeGraph()->Nodes()) {
    EXPECT_FALSE(n.walkable);
    EXPECT_NEAR(n.pos.y, 5000, 1e-2);
  }
}

std::vector<int> LinkIds(const NodeTD& n) {
  std::vector<int> ids;
  for (NodeTD* m : n.neighbourNode) ids.push_back(m->ID);
  return ids;
}

TEST_F(GridTest, NeighbourSlotOrderWithAndWithoutDiagonals) {
  for (bool diagonal : {false, true}) {
    SCOPED_TRACE(diagonal ? "diagonals" : "sides only");
    Engine::Reset();
    ASSERT_TRUE(Level({}));
    BuildManager* bm = MakeManagers(1, diagonal);
    bm->instance = bm;
    PlatformTD* p = MakePlatform({0, 0, 0}, {3, 1, 3});
    p->Format(1, false);
    p->GenerateNode();
    NodeGraph& g = *p->GetNodeGraph();
    // Centre node 4 of a 3 x 3 grid.
    if (!diagonal) {
      EXPECT_EQ(LinkIds(g[4]), (std::vector<int>{1, 3, 5, 7}));  // -W, -1, +1, +W
      for (float c : g[4].neighbourCost) EXPECT_FLOAT_EQ(c, 1);
    } else {
      EXPECT_EQ(LinkIds(g[4]), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8}));
      EXPECT_NEAR(g[4].neighbourCost[0], std::sqrt(2.0f), 1e-5);
      EXPECT_FLOAT_EQ(g[4].neighbourCost[1], 1);
    }
    // First row: -1, +1, +W-1, +W, +W+1; last row: -1, +1, -W-1, -W, -W+1.
    EXPECT_EQ(LinkIds(g[1]), diagonal ? (std::vector<int>{0, 2, 3, 4, 5}) : (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(LinkIds(g[7]), diagonal ? (std::vector<int>{6, 8, 3, 4, 5}) : (std::vector<int>{6, 8, 4}));
    // No link across the grid's edge: node 3 (left end of the middle row) never reaches node 2
    // (right end of the first row), and node 5 never reaches node 6.
    EXPECT_EQ(LinkIds(g[3]), diagonal ? (std::vector<int>{0, 1, 4, 6, 7}) : (std::vector<int>{0, 4, 6}));
    EXPECT_EQ(LinkIds(g[5]), diagonal ? (std::vector<int>{1, 2, 4, 7, 8}) : (std::vector<int>{2, 4, 8}));
  }
}

TEST_F(GridTest, WallBetweenCellsCutsTheLinkButTowersDoNot) {
  BuildManager* bm = MakeManagers(1);
  bm->instance = bm;
  PlatformTD* p = MakePlatform({0, 0, 0}, {3, 1, 1});
  // A thin rock on the line between cells 0 and 1, too small to close either cell.
  Obstacle({-0.5f, 0.5f, 0}, 0.02f);
  SceneObject tower = Obstacle({0.5f, 0.5f, 0}, 0.02f);
  tower.SetLayer(Orvan::GetLayerTower());
  p->Format(1, false);
  p->GenerateNode();
  NodeGraph& g = *p->GetNodeGraph();
  EXPECT_TRUE(g[0].walkable);
  EXPECT_TRUE(g[1].walkable);
  EXPECT_EQ(LinkIds(g[0]), std::vector<int>{});
  EXPECT_EQ(LinkIds(g[1]), std::vector<int>{2});
}

}  // namespace
}  // namespace orvtest
