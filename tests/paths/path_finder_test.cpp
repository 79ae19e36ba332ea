// The path finder: routes equal to the reference search, timed searches spread over frames at
// the per-frame node limit, one queued request started per frame, and the immediate search never
// running while a timed search on the same grid is paused.
#include <gtest/gtest.h>

#include "tests/paths/oracle_search.h"
#include "tests/common/build_world.h"

namespace orvtest {
namespace {

class PathFinderTest : public BuildWorld {
 protected:
  // A flat grid with a few closed cells, built twice (the reference search writes its state into
  // its own copy).
  static NodeGraph Grid(int w, int h, const std::vector<int>& closed) {
    std::vector<uint8_t> walk(static_cast<size_t>(w * h), 1);
    for (int c : closed) walk[static_cast<size_t>(c)] = 0;
    return NodeGraph::BuildFlat(w, h, {0, 0, 0}, 1, walk, false);
  }
  std::vector<Vec3> got;
  int calls = 0;
  SetPathCallbackTD Catch() {
    return [this](std::vector<Vec3> r) {
      got = std::move(r);
      ++calls;
    };
  }
};

TEST_F(PathFinderTest, TimedRoutesAndPausesMatchTheReferenceSearch) {
  MakeManagers();
  struct Case {
    int w, h, start, end, limit;
    std::vector<int> closed;
  };
  const Case cases[] = {
      {8, 8, 0, 63, 5, {9, 10, 11, 12, 13, 14, 49, 50, 51, 52, 53, 54}},  // a zig-zag
      {12, 5, 24, 35, 0, {5, 17, 29, 41}},                              // a pause after every node
      {6, 6, 0, 35, 1000, {}},                                           // done inside the request
      {5, 5, 0, 24, 3, {18, 19, 23}},                                    // end walled in: no route
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " limit " << c.limit);
    NodeGraph g = Grid(c.w, c.h, c.closed), ref = Grid(c.w, c.h, c.closed);
    PathFinder::instance->ScanNodeLimitPerFrame = c.limit;
    oracle::Result want = oracle::Search(ref, &ref[c.start], &ref[c.end], c.limit, _PathSmoothing::On);
    calls = 0;
    PathFinder::GetPath(&g[c.start], &g[c.end], &g, Catch());
    int frames = 0;
    while (calls == 0 && frames < 10000) {
      Frames(1);
      ++frames;
    }
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(got, want.route);
    EXPECT_EQ(frames, want.pauses);
    EXPECT_EQ(want.found, !got.empty());
    for (const NodeTD& n : g.Nodes()) {
      EXPECT_EQ(n.listState, _ListStateTD::Unassigned);
      EXPECT_EQ(n.parent, nullptr);
    }
  }
}

TEST_F(PathFinderTest, RequestsQueueWhileASearchRunsAndStartOnePerFrame) {
  MakeManagers(1, false, BuildManager::_BuildMode::PointNBuild, 2);
  NodeGraph big = Grid(10, 10, {}), small = Grid(2, 1, {});
  std::vector<int> order;
  PathFinder::GetPath(&big[0], &big[99], &big, [&](std::vector<Vec3>) { order.push_back(0); });
  EXPECT_TRUE(PathFinder::instance->searching);
  // Small requests that would finish at once wait behind the running search.
  for (int i = 1; i <= 3; ++i)
    PathFinder::GetPath(&small[0], &small[1], &small, [&, i](std::vector<Vec3> r) {
      EXPECT_EQ(r.size(), 2u);
      order.push_back(i);
    });
  EXPECT_EQ(PathFinder::instance->searchQueueList.size(), 3u);
  while (order.empty()) Frames(1);
  // The big search ended in a frame's routine part; the queue starts with the next frame, one
  // request per frame.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(order.size(), static_cast<size_t>(i));
    Frames(1);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FALSE(PathFinder::instance->searching);
}

TEST_F(PathFinderTest, RequestMadeFromACallbackIsQueued) {
  MakeManagers();
  NodeGraph g = Grid(3, 1, {});
  int second = 0;
  PathFinder::GetPath(&g[0], &g[2], &g, [&](std::vector<Vec3>) {
    PathFinder::GetPath(&g[2], &g[0], &g, [&](std::vector<Vec3>) { ++second; });
    EXPECT_EQ(second, 0);
  });
  EXPECT_EQ(second, 0);
  EXPECT_EQ(PathFinder::instance->searchQueueList.size(), 1u);
  Frames(1);
  EXPECT_EQ(second, 1);
}

TEST_F(PathFinderTest, ForceSearchFinishesAPausedSearchOnTheSameGridFirst) {
  MakeManagers(1, false, BuildManager::_BuildMode::PointNBuild, 3);
  NodeGraph g = Grid(10, 10, {}), other = Grid(10, 10, {});
  NodeGraph ref = Grid(10, 10, {});
  oracle::Result want = oracle::Search(ref, &ref[0], &ref[99], 3, _PathSmoothing::On);

  // A search paused on another grid is left alone.
  PathFinder::GetPath(&other[0], &other[99], &other, Catch());
  ASSERT_TRUE(PathFinder::IsSearchPausedOn(&other));
  std::vector<Vec3> r = PathFinder::ForceSearch(&g[0], &g[9], &g[5], &g);
  EXPECT_FALSE(r.empty());
  EXPECT_TRUE(PathFinder::IsSearchPausedOn(&other));
  EXPECT_EQ(calls, 0);
  while (calls == 0) Frames(1);

  // On the same grid: the timed search completes (its requester called back with its route)
  // before the immediate search runs.
  calls = 0;
  PathFinder::GetPath(&g[0], &g[99], &g, Catch());
  ASSERT_TRUE(PathFinder::IsSearchPausedOn(&g));
  std::vector<Vec3> forced = PathFinder::ForceSearch(&g[0], &g[9], nullptr, &g);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(PathFinder::instance->searching);
  EXPECT_EQ(got.size(), want.route.size());
  EXPECT_EQ(forced.front(), g[0].pos);
  EXPECT_EQ(forced.back(), g[9].pos);
}

TEST_F(PathFinderTest, ForceSearchTreatsTheBlockedNodeAsWallAndLeavesItWalkable) {
  MakeManagers();
  // A corridor 1 x 5 with the middle node blocked: no route.
  NodeGraph g = Grid(5, 1, {});
  EXPECT_TRUE(PathFinder::ForceSearch(&g[0], &g[4], &g[2], &g).empty());
  EXPECT_TRUE(g[2].walkable);
  EXPECT_EQ(PathFinder::ForceSearch(&g[0], &g[4], nullptr, &g).size(), 5u);
  EXPECT_EQ(PathFinder::ForceSearch(&g[3], &g[3], nullptr, &g), std::vector<Vec3>{g[3].pos});
}

TEST_F(PathFinderTest, SmoothingAndNearestNode) {
  MakeManagers();
  std::vector<Vec3> p{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}};
  PathFinder::SmoothPath(p);
  EXPECT_NEAR(p[1].x, 2.0f / 3, 1e-6);
  EXPECT_NEAR(p[1].z, 1.0f / 3, 1e-6);
  EXPECT_NEAR(p[2].x, 8.0f / 9, 1e-6);
  EXPECT_NEAR(p[2].z, 10.0f / 9, 1e-6);
  EXPECT_EQ(p[3], Vec3(1, 0, 2));
  PathFinder::instance->pathSmoothing = _PathSmoothing::Off;
  std::vector<Vec3> q{{0, 0, 0}, {3, 0, 0}, {3, 0, 3}};
  EXPECT_EQ(PathFinder::SmoothPath(q)[1], Vec3(3, 0, 0));

  NodeGraph g = Grid(3, 1, {1});
  EXPECT_EQ(PathFinder::GetNearestNode({1.1f, 0, 0}, &g), &g[2]);      // walkable only
  EXPECT_EQ(PathFinder::GetNearestNode({1.1f, 0, 0}, &g, 0), &g[1]);   // any
  EXPECT_EQ(PathFinder::GetNearestNode({0.5f, 0, 0}, &g, 1), &g[0]);   // tie: first in order
  NodeGraph closed = Grid(2, 1, {0, 1});
  EXPECT_EQ(PathFinder::GetNearestNode({0, 0, 0}, &closed), nullptr);
}

}  // namespace
}  // namespace orvtest
