#include "paths/path_search.h"

#include <gtest/gtest.h>

#include "platform/log.h"

namespace orvan {
namespace {

using plat::Vec3;

// Rows of '.' (free) and '#' (blocked), first row is row 0 (z = 0); one unit per cell.
NodeGraph Grid(std::vector<std::string> rows, bool diagonal = false) {
  int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  std::vector<uint8_t> walk;
  for (const auto& r : rows)
    for (char c : r) walk.push_back(c == '#' ? 0 : 1);
  return NodeGraph::BuildFlat(w, h, Vec3(0, 0, 0), 1.0f, walk, diagonal);
}

TEST(PathSmoothing, AveragesWithThePointAlreadySmoothed) {
  std::vector<Vec3> p = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}};
  SmoothPath(p, _PathSmoothing::On);
  EXPECT_EQ(p[0], Vec3(0, 0, 0));
  EXPECT_FLOAT_EQ(p[1].x, 2.0f / 3);
  EXPECT_FLOAT_EQ(p[1].z, 1.0f / 3);
  EXPECT_FLOAT_EQ(p[2].x, 8.0f / 9);
  EXPECT_FLOAT_EQ(p[2].z, 10.0f / 9);
  EXPECT_EQ(p[3], Vec3(1, 0, 2));

  std::vector<Vec3> three = {{0, 0, 0}, {3, 0, 3}, {0, 0, 6}};
  EXPECT_EQ(SmoothPath(three, _PathSmoothing::On)[1], Vec3(1, 0, 3));
  std::vector<Vec3> off = {{0, 0, 0}, {3, 0, 3}, {0, 0, 6}};
  EXPECT_EQ(SmoothPath(off, _PathSmoothing::Off), (std::vector<Vec3>{{0, 0, 0}, {3, 0, 3}, {0, 0, 6}}));
  EXPECT_EQ(InvertArray(off), (std::vector<Vec3>{{0, 0, 6}, {3, 0, 3}, {0, 0, 0}}));
}

TEST(PathSearch, RoutesEndsAndDeadEnds) {
  NodeGraph g = Grid({
      "....",
      ".##.",
      ".#..",
  });
  // The only way round the wall: 8 -> 4 -> 0 -> 1 -> 2 -> 3 -> 7 -> 11 -> 10, node to node.
  const auto& r = ForceSearch(g, 8, 10, -1, _PathSmoothing::Off);
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r.front(), g[8].pos);
  EXPECT_EQ(r.back(), g[10].pos);
  for (size_t i = 1; i < r.size(); ++i) EXPECT_FLOAT_EQ(Vec3::Distance(r[i - 1], r[i]), 1.0f);

  EXPECT_EQ(ForceSearch(g, 5, 5, -1), (std::vector<Vec3>{g[5].pos}));  // start is end

  g[3].walkable = false;  // a tower closes the only way round
  EXPECT_TRUE(ForceSearch(g, 8, 10, -1).empty());
  g[3].walkable = true;
  EXPECT_EQ(ForceSearch(g, 8, 10, -1, _PathSmoothing::Off).size(), 9u);
}

TEST(PathSearch, BlockedNodeCountsForThatSearchOnly) {
  NodeGraph g = Grid({
      "...",
      "#.#",
      "...",
  });
  EXPECT_TRUE(ForceSearch(g, 0, 8, 4).empty());  // 4 is the only way through
  EXPECT_TRUE(g[4].walkable);
  EXPECT_FALSE(ForceSearch(g, 0, 8, -1).empty());
  EXPECT_EQ(ForceSearch(g, 0, 8, 6, _PathSmoothing::Off).size(), 5u);  // 6 is not on the way
}

TEST(PathSearch, WrongNodeIdsGiveNoRouteAndAWarning) {
  NodeGraph g = Grid({"..."});
  plat::LogCapture log;
  PathSearch s;
  s.Begin(g, 0, 7);
  EXPECT_EQ(s.RunToEnd(), SearchStatus::NoRoute);
  EXPECT_TRUE(s.Route().empty());
  EXPECT_EQ(log.Count("end node 7 is not in the grid of 3 nodes"), 1);
}

TEST(PathSearch, TimedSearchPausesAfterTheLimitAndResumesToTheSameRoute) {
  NodeGraph g = Grid({
      "..........",
      ".########.",
      "..........",
      "#########.",
      "..........",
  });
  std::vector<Vec3> whole = ForceSearch(g, 0, 40, -1);
  ASSERT_FALSE(whole.empty());

  PathSearch s;
  s.Begin(g, 0, 40);
  int frames = 1;
  while (s.Run(0) == SearchStatus::Paused) ++frames;
  EXPECT_EQ(s.Status(), SearchStatus::Found);
  // Limit 0: a pause after every node chosen, the last pause right after choosing the end node.
  EXPECT_EQ(frames, s.Expanded() + 1);
  EXPECT_EQ(s.Route(), whole);

  s.Begin(g, 0, 40);
  EXPECT_EQ(s.Run(1000), SearchStatus::Found);  // a small grid finishes within one frame
  EXPECT_EQ(s.Route(), whole);
}

TEST(PathSearch, BlockCheckWhileATimedSearchIsPausedLeavesItUndisturbed) {
  NodeGraph g = Grid({
      "..........",
      "..#####...",
      "......#...",
      ".####.#.#.",
      "..........",
  });
  std::vector<Vec3> undisturbed = ForceSearch(g, 0, 49, -1);
  PathSearch timed;
  timed.Begin(g, 0, 49);
  ASSERT_EQ(timed.Run(3), SearchStatus::Paused);
  // The build manager tests cells while the route search waits for the next frame.
  for (int cell : {9, 20, 44, 48}) {
    ForceSearch(g, 0, 49, cell);
    EXPECT_TRUE(g[cell].walkable);
  }
  while (timed.Run(3) == SearchStatus::Paused) {
  }
  EXPECT_EQ(timed.Route(), undisturbed);

  // Starting another search abandons a paused one cleanly.
  timed.Begin(g, 0, 49);
  timed.Run(2);
  timed.Begin(g, 9, 40);
  timed.RunToEnd();
  EXPECT_EQ(timed.Route(), ForceSearch(g, 9, 40, -1));
}

}  // namespace
}  // namespace orvan
