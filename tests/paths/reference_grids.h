// The square platforms the route search is measured and checked on: n x n cells of one unit,
// 20 % of them blocked by a fixed-seed generator, entry and exit either in the middles of the
// left and right edges or in opposite corners, both kept free, the first seed that leaves a way
// through. Also the plain shortest-route search (Dijkstra in doubles over the nodes' own
// neighbour lists) that PathSearch's route costs are checked against.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <vector>

#include "paths/node_graph.h"

namespace orvan::reference {

inline std::vector<uint8_t> Obstacles(int w, int h, float density, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<uint8_t> walk(static_cast<size_t>(w) * h);
  for (auto& c : walk) c = (static_cast<double>(rng() >> 11) / 9007199254740992.0) >= density ? 1 : 0;
  return walk;
}

// Cheapest route cost from `start` to `end` over walkable nodes (start itself need not be),
// summed in doubles; infinity when there is none.
inline double ShortestCost(const NodeGraph& g, int start, int end) {
  std::vector<double> dist(static_cast<size_t>(g.Size()), std::numeric_limits<double>::infinity());
  using Entry = std::pair<double, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  dist[static_cast<size_t>(start)] = 0;
  open.push({0.0, start});
  while (!open.empty()) {
    auto [d, u] = open.top();
    open.pop();
    if (d > dist[static_cast<size_t>(u)]) continue;
    if (u == end) return d;
    const NodeTD& n = g[u];
    for (size_t i = 0; i < n.neighbourNode.size(); ++i) {
      const NodeTD* v = n.neighbourNode[i];
      if (!v->walkable) continue;
      const double nd = d + static_cast<double>(n.neighbourCost[i]);
      if (nd < dist[static_cast<size_t>(v->ID)]) {
        dist[static_cast<size_t>(v->ID)] = nd;
        open.push({nd, v->ID});
      }
    }
  }
  return std::numeric_limits<double>::infinity();
}

struct Grid {
  NodeGraph graph;
  int start = 0, end = 0;
  double cost = 0;  // ShortestCost from start to end
};

inline Grid MakeGrid(int size, bool diagonal, bool corners) {
  Grid grid;
  for (uint64_t seed = 1;; ++seed) {
    std::vector<uint8_t> walk = Obstacles(size, size, 0.2f, seed * 7919 + static_cast<uint64_t>(size));
    grid.start = corners ? 0 : (size / 2) * size;
    grid.end = corners ? size * size - 1 : (size / 2) * size + size - 1;
    walk[static_cast<size_t>(grid.start)] = walk[static_cast<size_t>(grid.end)] = 1;
    grid.graph = NodeGraph::BuildFlat(size, size, plat::Vec3(0, 0, 0), 1.0f, walk, diagonal);
    grid.cost = ShortestCost(grid.graph, grid.start, grid.end);
    if (grid.cost < std::numeric_limits<double>::infinity()) return grid;
  }
}

}  // namespace orvan::reference
