// PathSearch against the slot-scanning search on many random grids: same routes, same number of
// nodes closed and frames waited, and the same bits in every node's scores after each search.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "paths/node_graph.h"
#include "paths/path_search.h"
#include "tests/paths/oracle_search.h"
#include "tests/paths/reference_grids.h"

namespace orvan {
namespace {

using plat::Vec3;

struct Rng {
  std::mt19937_64 gen;
  explicit Rng(uint64_t seed) : gen(seed) {}
  int Int(int lo, int hi) { return lo + static_cast<int>(gen() % static_cast<uint64_t>(hi - lo + 1)); }
  float Unit() { return static_cast<float>(gen() >> 40) / static_cast<float>(1 << 24); }
};

struct GridSpec {
  int W, H;
  bool diagonal;
  float gridSize;
  std::vector<Vec3> pos;
  std::vector<uint8_t> walkable;
};

// A platform of random size and obstacle density, sometimes turned and laid on uneven ground,
// so step costs and estimates are not all round numbers.
GridSpec RandomGrid(Rng& rng, int maxSide) {
  GridSpec s;
  s.W = rng.Int(1, maxSide);
  s.H = rng.Int(1, maxSide);
  s.diagonal = rng.Int(0, 1) == 1;
  s.gridSize = rng.Int(0, 2) == 0 ? 1.0f : 0.5f + rng.Unit() * 2.0f;
  float density = 0.1f * static_cast<float>(rng.Int(0, 4));
  bool turned = rng.Int(0, 1) == 1;
  bool uneven = rng.Int(0, 1) == 1;
  plat::Quat rot = plat::Quat::Euler(0, turned ? rng.Unit() * 360.0f : 0.0f, 0);
  Vec3 corner(rng.Unit() * 20 - 10, rng.Unit() * 3, rng.Unit() * 20 - 10);
  for (int r = 0; r < s.H; ++r)
    for (int c = 0; c < s.W; ++c) {
      Vec3 p = corner + rot * Vec3((static_cast<float>(c) + 0.5f) * s.gridSize, 0,
                                   (static_cast<float>(r) + 0.5f) * s.gridSize);
      if (uneven) p.y += rng.Unit() * 0.8f;
      s.pos.push_back(p);
      s.walkable.push_back(rng.Unit() >= density ? 1 : 0);
    }
  return s;
}

NodeGraph Make(const GridSpec& s) {
  std::string err;
  NodeGraph g = NodeGraph::Build(s.W, s.H, s.pos, s.walkable, s.gridSize, s.diagonal, {}, &err);
  EXPECT_EQ(err, "");
  return g;
}

void ExpectSameNodes(const NodeGraph& a, const NodeGraph& b, const std::string& where) {
  ASSERT_EQ(a.Size(), b.Size());
  for (int i = 0; i < a.Size(); ++i) {
    const NodeTD& x = a[i];
    const NodeTD& y = b[i];
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    ASSERT_EQ(bits(x.scoreG), bits(y.scoreG)) << where << " node " << i;
    ASSERT_EQ(bits(x.scoreH), bits(y.scoreH)) << where << " node " << i;
    ASSERT_EQ(bits(x.scoreF), bits(y.scoreF)) << where << " node " << i;
    ASSERT_EQ(bits(x.tempScoreG), bits(y.tempScoreG)) << where << " node " << i;
    ASSERT_EQ(x.walkable, y.walkable) << where << " node " << i;
    ASSERT_EQ(x.listState, _ListStateTD::Unassigned) << where << " node " << i;
    ASSERT_EQ(y.listState, _ListStateTD::Unassigned) << where << " node " << i;
    ASSERT_EQ(x.parent, nullptr) << where << " node " << i;
    ASSERT_EQ(y.parent, nullptr) << where << " node " << i;
  }
}

int RandomWalkable(Rng& rng, const NodeGraph& g) {
  for (int tries = 0; tries < 50; ++tries) {
    int id = rng.Int(0, g.Size() - 1);
    if (g[id].walkable) return id;
  }
  return rng.Int(0, g.Size() - 1);
}

// belowZero: each search starts from a score below zero, as a start node's stored score may be
// anything the level or an earlier search left there.
void RunSequence(Rng& rng, int maxSide, int ops, int caseNo, bool belowZero = false) {
  static PathSearch fast;  // one object across grids of every size: buffers are reused
  GridSpec grid = RandomGrid(rng, maxSide);
  NodeGraph ref = Make(grid);
  NodeGraph dut = Make(grid);
  ASSERT_FALSE(ref.Empty());
  for (int op = 0; op < ops; ++op) {
    std::string where = "case " + std::to_string(caseNo) + " op " + std::to_string(op) + " (" +
                        std::to_string(grid.W) + "x" + std::to_string(grid.H) +
                        (grid.diagonal ? " diagonal)" : ")");
    int kind = rng.Int(0, 9);
    _PathSmoothing sm = rng.Int(0, 3) == 0 ? _PathSmoothing::Off : _PathSmoothing::On;
    // Start and end are usually walkable; now and then a blocked cell, as a tower may stand there.
    int s = rng.Int(0, 5) == 0 ? rng.Int(0, ref.Size() - 1) : RandomWalkable(rng, ref);
    int e = rng.Int(0, 5) == 0 ? rng.Int(0, ref.Size() - 1) : RandomWalkable(rng, ref);
    if (kind <= 1) {
      // Towers come and go between searches; the oracle's grid gets the same changes.
      for (int k = rng.Int(1, 4); k > 0; --k) {
        int id = rng.Int(0, ref.Size() - 1);
        bool w = rng.Int(0, 2) == 0;
        ref[id].walkable = w;
        dut[id].walkable = w;
      }
      continue;
    }
    if (belowZero) ref[s].scoreG = dut[s].scoreG = -1.0f - rng.Unit() * 40.0f;
    oracle::Result want;
    std::vector<Vec3> got;
    int gotExpanded = 0, gotPauses = 0;
    if (kind <= 4) {
      // The block check only tests free cells (the oracle would free a blocked one afterwards).
      int block = RandomWalkable(rng, ref);
      if (!ref[block].walkable) block = -1;
      want = oracle::ForceSearch(ref, &ref[s], &ref[e], block < 0 ? nullptr : &ref[block], sm);
      got = ForceSearch(dut, s, e, block, sm);
    } else {
      static const int kLimits[] = {-1, 0, 1, 3, 50, 1000};
      int limit = kLimits[rng.Int(0, 5)];
      want = oracle::Search(ref, &ref[s], &ref[e], limit, sm);
      fast.Begin(dut, s, e, -1, sm);
      SearchStatus st;
      if (limit < 0) {
        st = fast.RunToEnd();
      } else {
        while ((st = fast.Run(limit)) == SearchStatus::Paused) ++gotPauses;
      }
      ASSERT_EQ(st == SearchStatus::Found, want.found) << where;
      got = fast.Route();
      gotExpanded = fast.Expanded();
      ASSERT_EQ(gotExpanded, want.expanded) << where;
      ASSERT_EQ(gotPauses, want.pauses) << where;
    }
    ASSERT_EQ(got.size(), want.route.size()) << where;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(std::bit_cast<uint32_t>(got[i].x), std::bit_cast<uint32_t>(want.route[i].x)) << where;
      ASSERT_EQ(std::bit_cast<uint32_t>(got[i].y), std::bit_cast<uint32_t>(want.route[i].y)) << where;
      ASSERT_EQ(std::bit_cast<uint32_t>(got[i].z), std::bit_cast<uint32_t>(want.route[i].z)) << where;
    }
    ExpectSameNodes(ref, dut, where);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(PathSearchCrossCheck, SmallRandomGrids) {
  Rng rng(20240611);
  for (int c = 0; c < 700; ++c) {
    RunSequence(rng, 24, 10, c);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(PathSearchCrossCheck, LargerRandomGrids) {
  Rng rng(77);
  for (int c = 0; c < 40; ++c) {
    RunSequence(rng, 90, 6, c);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(PathSearchCrossCheck, SearchesFromAStartScoreBelowZero) {
  Rng rng(31);
  for (int c = 0; c < 200; ++c) {
    RunSequence(rng, 24, 10, c, true);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Many routes found and many not: the cross-check above must cover both.
TEST(PathSearchCrossCheck, RandomCasesIncludeRoutesAndDeadEnds) {
  Rng rng(5);
  int found = 0, none = 0;
  for (int c = 0; c < 200; ++c) {
    GridSpec grid = RandomGrid(rng, 24);
    NodeGraph g = Make(grid);
    int s = RandomWalkable(rng, g), e = RandomWalkable(rng, g);
    (ForceSearch(g, s, e, -1).empty() ? none : found) += 1;
  }
  EXPECT_GT(found, 50);
  EXPECT_GT(none, 10);
}

// The measured platforms, corner to corner and edge to edge, 4- and 8-connected: the route is a
// chain of linked walkable cells from entry to exit, and its cost is the least possible.
TEST(PathSearchCrossCheck, ReferenceGridsGiveShortestRoutes) {
  for (bool corners : {true, false})
    for (bool diagonal : {false, true})
      for (int size : {16, 32, 64, 128, 256, 512}) {
        const std::string where = std::to_string(size) + (diagonal ? " 8-connected" : " 4-connected") +
                                  (corners ? " corner to corner" : " edge to edge");
        reference::Grid grid = reference::MakeGrid(size, diagonal, corners);
        NodeGraph& g = grid.graph;
        const std::vector<Vec3> route = ForceSearch(g, grid.start, grid.end, -1, _PathSmoothing::Off);
        ASSERT_FALSE(route.empty()) << where;
        ASSERT_EQ(route.front(), g[grid.start].pos) << where;
        ASSERT_EQ(route.back(), g[grid.end].pos) << where;
        double cost = 0;
        const NodeTD* at = &g[grid.start];
        for (size_t i = 1; i < route.size(); ++i) {
          const NodeTD* next = g.GetNearestNode(route[i], 0);
          ASSERT_EQ(next->pos, route[i]) << where << " step " << i;
          ASSERT_TRUE(next->walkable) << where << " step " << i;
          size_t k = 0;
          while (k < at->neighbourNode.size() && at->neighbourNode[k] != next) ++k;
          ASSERT_LT(k, at->neighbourNode.size()) << where << " step " << i << " is no link";
          cost += static_cast<double>(at->neighbourCost[k]);
          at = next;
        }
        EXPECT_NEAR(cost, grid.cost, 1e-6 * grid.cost) << where;
        // The search leaves its own cost of reaching the exit in the exit node.
        EXPECT_NEAR(static_cast<double>(g[grid.end].scoreG), grid.cost, 1e-4 * grid.cost) << where;
      }
}

}  // namespace
}  // namespace orvan
