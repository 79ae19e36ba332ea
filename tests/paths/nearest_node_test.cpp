// The nearest-node search that starts from the cell under the point gives the scan's answer:
// same node for every mode, on turned and uneven grids, for points inside, outside, far away,
// and on the exact midpoints where two cells tie.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "paths/node_graph.h"

using namespace orvan;
using plat::Vec3;

namespace {

TEST(NearestNode, OutwardSearchAgreesWithTheScan) {
  std::mt19937 rng(7);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  for (int grid = 0; grid < 60; ++grid) {
    int C = 8 + static_cast<int>(rng() % 40), R = 8 + static_cast<int>(rng() % 40);
    float g = uni(0.5f, 3.0f);
    float angle = (grid % 3 == 0) ? 0.0f : uni(0, 6.283f);
    Vec3 ax(std::cos(angle) * g, 0, std::sin(angle) * g), az(-std::sin(angle) * g, 0, std::cos(angle) * g);
    Vec3 origin(uni(-50, 50), uni(-2, 2), uni(-50, 50));
    bool uneven = grid % 2 == 1;
    std::vector<Vec3> pos;
    std::vector<uint8_t> walk;
    float density = uni(0, 0.9f);
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) {
        Vec3 p = origin + ax * static_cast<float>(c) + az * static_cast<float>(r);
        if (uneven) p.y += uni(-1.5f, 1.5f);
        pos.push_back(p);
        walk.push_back(uni(0, 1) > density ? 1 : 0);
      }
    NodeGraph graph = NodeGraph::Build(C, R, pos, walk, g, false);
    ASSERT_FALSE(graph.Empty());
    for (int q = 0; q < 80; ++q) {
      Vec3 p;
      switch (q % 4) {
        case 0:  // inside
          p = origin + ax * uni(-0.5f, C - 0.5f) + az * uni(-0.5f, R - 0.5f) + Vec3(0, uni(-3, 3), 0);
          break;
        case 1:  // outside, near and far
          p = origin + ax * uni(-3.0f * C, 4.0f * C) + az * uni(-3.0f * R, 4.0f * R) + Vec3(0, uni(-30, 30), 0);
          break;
        case 2: {  // exactly between two cells: a tie the scan breaks by id
          int c = static_cast<int>(rng() % (C - 1)), r = static_cast<int>(rng() % R);
          p = (pos[r * C + c] + pos[r * C + c + 1]) * 0.5f;
          break;
        }
        default:  // on a node
          p = pos[rng() % pos.size()];
          break;
      }
      for (int mode = 0; mode < 3; ++mode) {
        EXPECT_EQ(graph.GetNearestNode(p, mode), graph.GetNearestNodeScan(p, mode))
            << "grid " << grid << " query " << q << " mode " << mode;
      }
    }
  }
}

}  // namespace
