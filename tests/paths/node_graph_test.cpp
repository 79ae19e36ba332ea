/*
 * Builds small grids whose links can be worked out by hand and compares the graph's nodes, flags,
 * link tables and nearest-node answers with them. Ids run row by row, so a cell's id is row times
 * width plus column, and the expected lists rest on that. Links are fixed at build time from the
 * walkable flags, the grid edges and an optional cut test, while a walkable flag changed later is
 * seen by the nearest-node search. The float costs are compared exactly, because they must match
 * to the last bit.
 */
#include "paths/node_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace orvan {
namespace {

using plat::Vec3;

// Keeps the order of the links, so comparing the result checks the slot order as well as the set
// of neighbours.
std::vector<int> NeighbourIDs(const NodeTD& n) {
  std::vector<int> ids;
  for (const NodeTD* m : n.neighbourNode) ids.push_back(m->ID);
  return ids;
}

std::vector<uint8_t> AllFree(int n) { return std::vector<uint8_t>(n, 1); }

TEST(NodeGraph, CentreNodeLinksInSlotOrderWithStepCosts) {
  const float g = 2.0f;
  // Taken from the graph's own distance function rather than a typed constant, since the costs
  // below are compared with exact equality.
  const float diag = GetHorizontalDistance(Vec3(0, 0, 0), Vec3(g, 0, g));
  struct Case {
    bool diagonal;
    std::vector<int> ids;
    std::vector<float> costs;
  } cases[] = {
      {false, {1, 3, 5, 7}, {g, g, g, g}},
      {true, {0, 1, 2, 3, 5, 6, 7, 8}, {diag, g, diag, g, g, diag, g, diag}},
  };
  for (const Case& c : cases) {
    NodeGraph graph = NodeGraph::BuildFlat(3, 3, Vec3(0, 0, 0), g, AllFree(9), c.diagonal);
    const NodeTD& centre = graph[4];
    EXPECT_EQ(NeighbourIDs(centre), c.ids) << "diagonal " << c.diagonal;
    EXPECT_EQ(std::vector<float>(centre.neighbourCost.begin(), centre.neighbourCost.end()), c.costs);
  }
}

TEST(NodeGraph, RowEndsDoNotLinkAcrossTheGridEdge) {
  // 4 columns x 3 rows with diagonals: id 4 starts the middle row, id 7 ends it.
  NodeGraph graph = NodeGraph::BuildFlat(4, 3, Vec3(0, 0, 0), 1.0f, AllFree(12), true);
  // Plain id arithmetic would join 4 to 3 and 7 to 8, which are neighbours by number but lie at
  // opposite ends of adjacent rows.
  EXPECT_EQ(NeighbourIDs(graph[4]), (std::vector<int>{0, 1, 5, 8, 9}));
  EXPECT_EQ(NeighbourIDs(graph[7]), (std::vector<int>{2, 3, 6, 10, 11}));
  EXPECT_EQ(NeighbourIDs(graph[3]), (std::vector<int>{2, 6, 7}));   // first row, last column
  // On the last row the same-row link comes before those to the previous row, so the ids are not
  // in ascending order.
  EXPECT_EQ(NeighbourIDs(graph[8]), (std::vector<int>{9, 4, 5}));   // last row, first column
  EXPECT_EQ(NeighbourIDs(graph[11]), (std::vector<int>{10, 6, 7}));  // last cell
}

TEST(NodeGraph, BlockedCellsAndCutLinksAreLeftOut) {
  std::vector<uint8_t> walk = AllFree(9);
  walk[1] = 0;
  // A wall between cells 4 and 5 (x = 1.5 .. 2.5 at row 1) that the ground test did not see.
  auto wall = [](Vec3 a, Vec3 b) { return a.z == 1.0f && b.z == 1.0f && std::fmin(a.x, b.x) == 1.0f && std::fmax(a.x, b.x) == 2.0f; };
  NodeGraph graph = NodeGraph::Build(3, 3,
                                     std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1},
                                                       {2, 0, 1}, {0, 0, 2}, {1, 0, 2}, {2, 0, 2}},
                                     walk, 1.0f, false, wall);
  // A blocked cell gets no links of its own, and its neighbours get none to it: cell 0 keeps only
  // 3.
  EXPECT_TRUE(graph[1].neighbourNode.empty());
  EXPECT_TRUE(graph[1].neighbourCost.empty());
  EXPECT_EQ(NeighbourIDs(graph[0]), (std::vector<int>{3}));
  EXPECT_EQ(NeighbourIDs(graph[4]), (std::vector<int>{3, 7}));
  EXPECT_EQ(NeighbourIDs(graph[5]), (std::vector<int>{2, 8}));
}

TEST(NodeGraph, WalkableFlagIsSharedWithTheSearchCopy) {
  NodeGraph graph = NodeGraph::BuildFlat(2, 2, Vec3(0, 0, 0), 1.0f, AllFree(4), false);
  graph[3].walkable = false;
  EXPECT_FALSE(graph[3].walkable);
  // Writing through the node changes the graph's flag array, which searches read; a separate flag
  // in the node would leave them out of date.
  EXPECT_EQ(graph.Walkable()[3], 0);
  NodeTD copy = graph[3];
  copy.walkable = true;  // a copy stands alone
  EXPECT_FALSE(graph[3].walkable);
  graph[3].walkable = true;
  EXPECT_EQ(graph.Walkable()[3], 1);
}

// The shared link patterns name exactly each node's links (same neighbours, order and cost
// bits); a platform turned at an angle, whose step costs differ in the last bits from cell to
// cell, has too many shapes and keeps only the plain links.
TEST(NodeGraph, LinkPatternsRepeatEachNodesLinks) {
  std::vector<uint8_t> walk(30 * 20);
  // 7919 leaves remainder 4 when divided by 5, so exactly the ids divisible by 5 are blocked. With
  // rows of 30 cells these form whole columns: 0, 5, 10, 15, 20 and 25.
  for (size_t i = 0; i < walk.size(); ++i) walk[i] = (i * 7919) % 5 != 0;
  struct Case {
    const char* name;
    float turn;
    int side;
    bool diagonal;
    bool shared;
  } cases[] = {
      {"flat, square links", 0, 0, false, true},
      {"flat, diagonals", 0, 0, true, true},
      {"turned 30 degrees, 120 x 120", 30, 120, true, false},
  };
  for (const Case& c : cases) {
    // A side of 0 picks the 30 by 20 grid with blocked columns; any other side gives an open
    // square.
    int w = c.side ? c.side : 30, h = c.side ? c.side : 20;
    std::vector<uint8_t> free = c.side ? AllFree(w * h) : walk;
    plat::Quat rot = plat::Quat::Euler(0, c.turn, 0);
    std::vector<Vec3> pos;
    for (int r = 0; r < h; ++r)
      for (int col = 0; col < w; ++col) pos.push_back(rot * Vec3(static_cast<float>(col), 0, static_cast<float>(r)));
    NodeGraph graph = NodeGraph::Build(w, h, pos, free, 1.0f, c.diagonal);
    ASSERT_EQ(graph.HasLinkPatterns(), c.shared) << c.name;
    if (!c.shared) continue;
    for (int id = 0; id < graph.Size(); ++id) {
      // A pattern stores neighbours as offsets from the node's own id, so nodes with equal
      // surroundings can share one: in the 30 wide grid, the cell in the next row is always +30.
      const NodeGraph::LinkPattern& p = graph.Patterns()[graph.PatternOf()[id]];
      const NodeGraph::Link* l = graph.Links() + static_cast<size_t>(id) * graph.Degree();
      int k = 0;
      // Each node owns Degree() slots in the link table, and a negative id ends its list early.
      for (; k < graph.Degree() && l[k].id >= 0; ++k) {
        ASSERT_LT(k, p.count) << c.name << " node " << id;
        EXPECT_EQ(id + p.off[k], l[k].id) << c.name << " node " << id;
        EXPECT_EQ(std::memcmp(&p.cost[k], &l[k].cost, sizeof(float)), 0) << c.name << " node " << id;
      }
      // The loop only shows that every link is in the pattern; equal counts show that the pattern
      // has no extra ones.
      EXPECT_EQ(k, p.count) << c.name << " node " << id;
    }
  }
}

TEST(NodeGraph, BadInputGivesAnEmptyGraphAndSaysWhy) {
  std::string err;
  struct Case {
    int w, h;
    size_t npos, nwalk;
    float g;
    float badCoord;
    const char* says;
  } cases[] = {
      {0, 3, 0, 0, 1, 0, "has no cells"},
      {2, 2, 3, 4, 1, 0, "given 3 positions"},
      {2, 2, 4, 1, 1, 0, "1 walkable flags"},
      {2, 2, 4, 4, 0, 0, "grid size 0"},
      {2, 2, 4, 4, 1, NAN, "cell 2 has a non-finite position"},
  };
  for (const Case& c : cases) {
    std::vector<Vec3> pos(c.npos);
    // Only the NAN case changes a position, and it must supply at least three of them for index 2
    // to exist.
    if (std::isnan(c.badCoord)) pos[2].x = c.badCoord;
    std::vector<uint8_t> walk(c.nwalk, 1);
    NodeGraph graph = NodeGraph::Build(c.w, c.h, pos, walk, c.g, false, {}, &err);
    EXPECT_TRUE(graph.Empty()) << c.says;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

TEST(NodeGraph, NearestNodeByMode) {
  std::vector<uint8_t> walk = {1, 0, 0, 1};
  NodeGraph graph = NodeGraph::BuildFlat(2, 2, Vec3(0, 0, 0), 1.0f, walk, false);
  // Node 1 is blocked and 0.1 away, so mode 0 takes it; the default skips it for node 0 at 0.9,
  // ahead of node 3 at about 1.005.
  EXPECT_EQ(graph.GetNearestNode(Vec3(0.9f, 0, 0), 0)->ID, 1);
  EXPECT_EQ(graph.GetNearestNode(Vec3(0.9f, 0, 0))->ID, 0);  // walkable nodes by default
  // Mode 2 looks at blocked nodes only, so node 0 is passed over although it is just 0.1 away.
  EXPECT_EQ(graph.GetNearestNode(Vec3(0.1f, 0, 0), 2)->ID, 1);
  EXPECT_EQ(graph.GetNearestNode(Vec3(0.5f, 0, 0.5f), 0)->ID, 0);  // tie: first in id order
  // The flags are closed after the build, and the search must honour them; with no node left that
  // fits, it returns null, which callers have to handle.
  for (int i = 0; i < 4; ++i) graph[i].walkable = false;
  EXPECT_EQ(graph.GetNearestNode(Vec3(0, 0, 0)), nullptr);
}

}  // namespace
}  // namespace orvan
