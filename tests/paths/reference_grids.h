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
#include <span>
#include <utility>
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

// The first platform of `size` cells a side made from the seeds base + 7919 k (k = 1, 2, ...)
// that, with the cells `keep` free, has a way through between each pair of `ways`; `costs` gets
// each pair's ShortestCost.
inline NodeGraph FirstWithWays(int size, bool diagonal, uint64_t base, std::span<const int> keep,
                               std::span<const std::pair<int, int>> ways, std::vector<double>& costs) {
  for (uint64_t seed = 1;; ++seed) {
    std::vector<uint8_t> walk = Obstacles(size, size, 0.2f, seed * 7919 + base);
    for (int c : keep) walk[static_cast<size_t>(c)] = 1;
    NodeGraph graph = NodeGraph::BuildFlat(size, size, plat::Vec3(0, 0, 0), 1.0f, walk, diagonal);
    costs.clear();
    for (auto [from, to] : ways) {
      costs.push_back(ShortestCost(graph, from, to));
      if (costs.back() == std::numeric_limits<double>::infinity()) break;
    }
    if (costs.size() == ways.size() && costs.back() < std::numeric_limits<double>::infinity()) return graph;
  }
}

inline Grid MakeGrid(int size, bool diagonal, bool corners) {
  Grid grid;
  grid.start = corners ? 0 : (size / 2) * size;
  grid.end = corners ? size * size - 1 : (size / 2) * size + size - 1;
  const int keep[] = {grid.start, grid.end};
  const std::pair<int, int> way[] = {{grid.start, grid.end}};
  std::vector<double> costs;
  grid.graph = FirstWithWays(size, diagonal, static_cast<uint64_t>(size), keep, way, costs);
  grid.cost = costs[0];
  return grid;
}

}  // namespace orvan::reference
