// Route search speed on square platforms with 20 % random obstacles, 4- and 8-connected, from
// the middle of one edge to the middle of the other and from corner to corner: PathSearch
// against the slot-scanning search it must agree with, a plain binary-heap A* of the same links
// and heuristic, and Boost Graph's astar_search. The same three also run over a family of such
// platforms, corner to corner, a different search each time. Also the block check a build
// manager runs for one cell. At the end a table gives time per search, nodes expanded and the
// speed ratios. With --count it runs a given number of one kind of search and nothing else (see
// CountRuns), for counting instructions.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <string_view>
#include <tuple>

#include "paths/node_graph.h"
#include "paths/path_search.h"
#include "tests/paths/oracle_search.h"
#include "tests/paths/reference_grids.h"

#ifdef ORVAN_HAVE_BOOST
#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/property_map/property_map.hpp>
#endif

namespace {

using orvan::NodeGraph;
using orvan::PathSearch;
using orvan::SearchStatus;
using plat::Vec3;

using orvan::reference::Obstacles;

#ifdef ORVAN_HAVE_BOOST
struct EdgeW {
  float w;
};
using BGraph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, EdgeW>;
using BVertex = boost::graph_traits<BGraph>::vertex_descriptor;
struct FoundGoal {};
struct GoalVisitor : boost::default_astar_visitor {
  BVertex goal;
  int64_t* examined;
  GoalVisitor(BVertex g, int64_t* e) : goal(g), examined(e) {}
  void examine_vertex(BVertex u, const BGraph&) {
    ++*examined;
    if (u == goal) throw FoundGoal{};
  }
};
struct Heuristic : boost::astar_heuristic<BGraph, float> {
  const std::vector<Vec3>* pos;
  Vec3 goal;
  Heuristic(const std::vector<Vec3>* p, Vec3 g) : pos(p), goal(g) {}
  float operator()(BVertex v) const { return Vec3::Distance((*pos)[v], goal); }
};
#endif

// One benchmark platform (tests/paths/reference_grids.h): entry in the middle of the left edge
// and exit in the middle of the right one, or entry in one corner and exit in the opposite one.
struct Platform {
  NodeGraph graph;
  int start = 0, end = 0;
  double cost = 0;  // the shortest route's cost: every search must find it
  // A family platform's four corner-to-corner searches (start, end, cost), taken in turn.
  struct Route {
    int start, end;
    double cost;
  };
  std::vector<Route> routes;
  std::vector<Vec3> pos;
  // The binary-heap search's per-node state.
  std::vector<float> heapG;
  std::vector<uint8_t> heapClosed;
#ifdef ORVAN_HAVE_BOOST
  std::unique_ptr<BGraph> bgraph;
  std::vector<float> dist, rank;
  std::vector<BVertex> pred;
  std::vector<boost::default_color_type> color;
#endif
};

// A family member: a platform made like the reference ones from its own seeds, with all four
// corners free and a way through along both diagonals.
orvan::reference::Grid MakeFamilyGrid(int size, bool diagonal, int variant, double& otherCost) {
  orvan::reference::Grid grid;
  const int corner[4] = {0, size * size - 1, size - 1, size * (size - 1)};
  const std::pair<int, int> ways[] = {{corner[0], corner[1]}, {corner[2], corner[3]}};
  std::vector<double> costs;
  grid.graph = orvan::reference::FirstWithWays(
      size, diagonal, (static_cast<uint64_t>(variant) + 1) * 1000003 + static_cast<uint64_t>(size), corner, ways, costs);
  grid.start = corner[0];
  grid.end = corner[1];
  grid.cost = costs[0];
  otherCost = costs[1];
  return grid;
}

// variant < 0: the reference platform; else a member of the family of that size.
Platform& GetPlatform(int size, bool diagonal, bool corners, int variant = -1) {
  static std::map<std::tuple<int, bool, bool, int>, std::unique_ptr<Platform>> cache;
  auto& slot = cache[{size, diagonal, corners, variant}];
  if (slot) return *slot;
  slot = std::make_unique<Platform>();
  Platform& p = *slot;
  double otherCost = 0;
  orvan::reference::Grid grid = variant < 0 ? orvan::reference::MakeGrid(size, diagonal, corners)
                                            : MakeFamilyGrid(size, diagonal, variant, otherCost);
  p.graph = std::move(grid.graph);
  p.start = grid.start;
  p.end = grid.end;
  p.cost = grid.cost;
  if (variant >= 0) {
    const int a = size - 1, b = size * (size - 1);
    p.routes = {{p.start, p.end, p.cost}, {a, b, otherCost}, {p.end, p.start, p.cost}, {b, a, otherCost}};
  }
  for (const auto& n : p.graph.Nodes()) p.pos.push_back(n.pos);
  p.heapG.resize(p.graph.Size());
  p.heapClosed.resize(p.graph.Size());
#ifdef ORVAN_HAVE_BOOST
  std::vector<std::pair<int, int>> edges;
  std::vector<EdgeW> props;
  for (int i = 0; i < p.graph.Size(); ++i)
    for (int k = 0; k < p.graph.Degree(); ++k) {
      const NodeGraph::Link& l = p.graph.Links()[static_cast<size_t>(i) * p.graph.Degree() + k];
      if (l.id < 0) break;
      edges.emplace_back(i, l.id);
      props.push_back({l.cost});
    }
  p.bgraph = std::make_unique<BGraph>(boost::edges_are_sorted, edges.begin(), edges.end(), props.begin(),
                                      static_cast<size_t>(p.graph.Size()));
  p.dist.resize(p.graph.Size());
  p.rank.resize(p.graph.Size());
  p.pred.resize(p.graph.Size());
  p.color.resize(p.graph.Size());
#endif
  return p;
}

// Stops the benchmark when a search's route cost is not the shortest one (float sums of the same
// steps in another order differ in the last bits, hence the tolerance).
bool CheckCost(benchmark::State& state, const Platform& p, float found) {
  const double err = std::abs(static_cast<double>(found) - p.cost);
  if (err <= 1e-4 * p.cost) return true;
  state.SkipWithError(fmt::format("route cost {} but the shortest is {}", found, p.cost).c_str());
  return false;
}

// Every search benchmark reports the same counters (the CSV output needs one set for all rows):
// nodes expanded per search, and time per expansion.
void ReportExpanded(benchmark::State& state, double perSearch) {
  state.counters["expanded"] = perSearch;
  state.counters["ns_per_expansion"] =
      benchmark::Counter(perSearch * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One search on a platform; returns the nodes it expanded.
int64_t SearchOnce(PathSearch& search, Platform& p) {
  search.Begin(p.graph, p.start, p.end);
  search.RunToEnd();
  benchmark::DoNotOptimize(search.Route().data());
  return search.Expanded();
}
// The exit node keeps the cost the search reached it with (the entry starts from 0 here).
float SearchCost(const Platform& p) { return p.graph[p.end].scoreG - p.graph[p.start].scoreG; }

void BM_Search(benchmark::State& state) {
  Platform& p = GetPlatform(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
  PathSearch search;
  int64_t expanded = 0;
  for (auto _ : state) expanded = SearchOnce(search, p);
  if (!CheckCost(state, p, SearchCost(p))) return;
  ReportExpanded(state, static_cast<double>(expanded));
}

void BM_LinearScan(benchmark::State& state) {
  Platform& p = GetPlatform(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
  int64_t expanded = 0;
  for (auto _ : state) {
    auto r = orvan::oracle::Search(p.graph, &p.graph[p.start], &p.graph[p.end], -1, orvan::_PathSmoothing::On);
    benchmark::DoNotOptimize(r.route.data());
    expanded = r.expanded;
  }
  ReportExpanded(state, static_cast<double>(expanded));
}

// A* as a textbook writes it: a std::priority_queue of (f, node) with stale entries skipped,
// straight-line distance to the exit as the heuristic.
using HeapEntry = std::pair<float, int>;
// The queue hands its storage back when a search is done, so searches after the first one
// allocate nothing.
struct HeapOpenList : std::priority_queue<HeapEntry, std::vector<HeapEntry>, std::greater<HeapEntry>> {
  using priority_queue::priority_queue;
  std::vector<HeapEntry>& Storage() { return c; }
};
int64_t HeapSearchOnce(Platform& p, std::vector<HeapEntry>& storage) {
  using Entry = HeapEntry;
  const Vec3 goal = p.pos[static_cast<size_t>(p.end)];
  const int degree = p.graph.Degree();
  const auto& links = p.graph.Links();
  int64_t expanded = 0;
  std::fill(p.heapG.begin(), p.heapG.end(), std::numeric_limits<float>::infinity());
  std::fill(p.heapClosed.begin(), p.heapClosed.end(), 0);
  storage.clear();
  HeapOpenList open(std::greater<Entry>(), std::move(storage));
  p.heapG[static_cast<size_t>(p.start)] = 0;
  open.push({Vec3::Distance(p.pos[static_cast<size_t>(p.start)], goal), p.start});
  while (!open.empty()) {
    const int u = open.top().second;
    open.pop();
    if (p.heapClosed[static_cast<size_t>(u)]) continue;
    p.heapClosed[static_cast<size_t>(u)] = 1;
    ++expanded;
    if (u == p.end) break;
    const float gu = p.heapG[static_cast<size_t>(u)];
    for (int k = 0; k < degree; ++k) {
      const NodeGraph::Link& l = links[static_cast<size_t>(u) * degree + k];
      if (l.id < 0) break;
      const float g = gu + l.cost;
      if (g < p.heapG[static_cast<size_t>(l.id)]) {
        p.heapG[static_cast<size_t>(l.id)] = g;
        open.push({g + Vec3::Distance(p.pos[static_cast<size_t>(l.id)], goal), l.id});
      }
    }
  }
  benchmark::DoNotOptimize(p.heapG.data());
  benchmark::ClobberMemory();
  storage = std::move(open.Storage());
  return expanded;
}

void BM_BinaryHeap(benchmark::State& state) {
  Platform& p = GetPlatform(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
  std::vector<HeapEntry> storage;
  storage.reserve(p.pos.size());
  int64_t expanded = 0;
  for (auto _ : state) expanded = HeapSearchOnce(p, storage);
  const float found = p.heapG[static_cast<size_t>(p.end)];
  if (!CheckCost(state, p, found)) return;
  ReportExpanded(state, static_cast<double>(expanded));
}

#ifdef ORVAN_HAVE_BOOST
int64_t BoostSearchOnce(Platform& p) {
  const BGraph& g = *p.bgraph;
  auto index = boost::get(boost::vertex_index, g);
  int64_t examined = 0;
  try {
    boost::astar_search(
        g, static_cast<BVertex>(p.start), Heuristic(&p.pos, p.pos[p.end]),
        boost::weight_map(boost::get(&EdgeW::w, g))
            .predecessor_map(boost::make_iterator_property_map(p.pred.begin(), index))
            .distance_map(boost::make_iterator_property_map(p.dist.begin(), index))
            .rank_map(boost::make_iterator_property_map(p.rank.begin(), index))
            .color_map(boost::make_iterator_property_map(p.color.begin(), index))
            .visitor(GoalVisitor(static_cast<BVertex>(p.end), &examined)));
  } catch (const FoundGoal&) {
  }
  benchmark::DoNotOptimize(p.pred.data());
  return examined;
}

void BM_BoostAstar(benchmark::State& state) {
  Platform& p = GetPlatform(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
  int64_t examined = 0;
  for (auto _ : state) examined = BoostSearchOnce(p);
  if (!CheckCost(state, p, p.dist[static_cast<size_t>(p.end)])) return;
  ReportExpanded(state, static_cast<double>(examined));
}
#endif

// The same three searches over a family of platforms made like the reference ones, each
// searched corner to corner along both diagonals and both ways, one search after the other. A
// single search run again and again lets the branch predictor learn its whole course on the
// smaller grids, which flatters code whose branches are hard to guess; here no two searches in
// a row are alike, and a cycle is long enough not to be learnt either. The family stays about
// as small in memory as that allows.
int FamilySize(int size) { return size <= 16 ? 16 : size <= 64 ? 8 : 4; }
template <class Once, class Cost>
void RunFamily(benchmark::State& state, Once once, Cost cost) {
  const int size = static_cast<int>(state.range(0));
  const bool diagonal = state.range(1) != 0;
  std::vector<Platform*> family;
  for (int k = 0; k < FamilySize(size); ++k) family.push_back(&GetPlatform(size, diagonal, true, k));
  // Every search starts from a score of 0, as on the single platforms (a route's end is the next
  // one's start, which would otherwise carry the score it was reached with).
  auto search = [&](Platform& p, const Platform::Route& r) {
    p.start = r.start;
    p.end = r.end;
    p.cost = r.cost;
    p.graph[r.start].scoreG = 0;
    return once(p);
  };
  // Each route is searched once beforehand and its cost checked.
  for (Platform* p : family)
    for (const Platform::Route& r : p->routes) {
      search(*p, r);
      if (!CheckCost(state, *p, cost(*p))) return;
    }
  int64_t expanded = 0;
  size_t k = 0, route = 0;
  for (auto _ : state) {
    expanded += search(*family[k], family[k]->routes[route]);
    if (++k == family.size()) {
      k = 0;
      route = (route + 1) % 4;
    }
  }
  ReportExpanded(state, static_cast<double>(expanded) / static_cast<double>(state.iterations()));
}
void BM_SearchVaried(benchmark::State& state) {
  PathSearch search;
  RunFamily(state, [&](Platform& p) { return SearchOnce(search, p); }, SearchCost);
}
void BM_BinaryHeapVaried(benchmark::State& state) {
  std::vector<HeapEntry> storage;
  RunFamily(state, [&](Platform& p) { return HeapSearchOnce(p, storage); },
            [](const Platform& p) { return p.heapG[static_cast<size_t>(p.end)]; });
}
#ifdef ORVAN_HAVE_BOOST
void BM_BoostAstarVaried(benchmark::State& state) {
  RunFamily(state, BoostSearchOnce, [](const Platform& p) { return p.dist[static_cast<size_t>(p.end)]; });
}
#endif

void SearchArgs(benchmark::internal::Benchmark* b) {
  for (int corners = 0; corners <= 1; ++corners)
    for (int diag = 0; diag <= 1; ++diag)
      for (int size : {16, 32, 64, 128, 256, 512}) b->Args({size, diag, corners});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Search)->Apply(SearchArgs);
BENCHMARK(BM_BinaryHeap)->Apply(SearchArgs);
#ifdef ORVAN_HAVE_BOOST
BENCHMARK(BM_BoostAstar)->Apply(SearchArgs);
#endif
// Corner to corner over platform families (size, connectivity as above, the third number 2).
void VariedArgs(benchmark::internal::Benchmark* b) {
  for (int diag = 0; diag <= 1; ++diag)
    for (int size : {16, 32, 64, 128, 256, 512}) b->Args({size, diag, 2});
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_SearchVaried)->Apply(VariedArgs);
BENCHMARK(BM_BinaryHeapVaried)->Apply(VariedArgs);
#ifdef ORVAN_HAVE_BOOST
BENCHMARK(BM_BoostAstarVaried)->Apply(VariedArgs);
#endif
// The slot scan costs about (open list size) per expansion: keep the big grids to a few runs.
BENCHMARK(BM_LinearScan)->Apply([](benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond);
  for (int corners = 0; corners <= 1; ++corners)
    for (int diag = 0; diag <= 1; ++diag)
      for (int size : {16, 32, 64, 128}) b->Args({size, diag, corners});
});
BENCHMARK(BM_LinearScan)->Args({256, 0, 0})->Args({256, 1, 0})->Args({256, 0, 1})->Args({256, 1, 1})->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearScan)->Args({512, 0, 0})->Args({512, 1, 0})->Args({512, 0, 1})->Args({512, 1, 1})->Iterations(3)->Unit(benchmark::kMicrosecond);

// Block check on a 64 x 64 platform (4-connected, 20 % obstacles) crossed by two routes, west to
// east and south to north. For a candidate cell, each route that passes within 0.85 cells of it is
// searched again with the cell blocked and the alternative kept, as the platform does before it
// lets a tower be placed.
struct Crossing {
  int start, end;
  std::vector<Vec3> route;
};
struct BlockPlatform {
  NodeGraph graph;
  std::vector<Crossing> crossings;
  std::vector<int> candidates;  // cells on at least one route, entries and exits excluded
  int crossingCell = -1;        // a cell both routes pass
};

BlockPlatform& GetBlockPlatform() {
  static BlockPlatform bp;
  if (!bp.graph.Empty()) return bp;
  const int n = 64;
  for (uint64_t seed = 1;; ++seed) {
    std::vector<uint8_t> walk = Obstacles(n, n, 0.2f, seed * 104729);
    int a0 = 32 * n, a1 = 32 * n + n - 1, b0 = 32, b1 = (n - 1) * n + 32;
    for (int c : {a0, a1, b0, b1}) walk[c] = 1;
    bp.graph = NodeGraph::BuildFlat(n, n, Vec3(0, 0, 0), 1.0f, walk, false);
    bp.crossings = {{a0, a1, {}}, {b0, b1, {}}};
    bool ok = true;
    for (auto& c : bp.crossings) {
      c.route = orvan::ForceSearch(bp.graph, c.start, c.end, -1);
      ok = ok && !c.route.empty();
    }
    if (ok) break;
  }
  for (int id = 0; id < bp.graph.Size(); ++id) {
    int passes = 0;
    bool entry = false;
    for (auto& c : bp.crossings) {
      entry = entry || id == c.start || id == c.end;
      for (const Vec3& q : c.route)
        if (Vec3::Distance(q, bp.graph[id].pos) < 0.85f) {
          ++passes;
          break;
        }
    }
    if (entry || passes == 0 || !bp.graph[id].walkable) continue;
    bp.candidates.push_back(id);
    if (passes == 2 && bp.crossingCell < 0) bp.crossingCell = id;
  }
  return bp;
}

bool CheckForBlock(BlockPlatform& bp, int cell, std::vector<std::vector<Vec3>>& alt) {
  const Vec3 p = bp.graph[cell].pos;
  for (size_t i = 0; i < bp.crossings.size(); ++i) {
    const Crossing& c = bp.crossings[i];
    bool passes = false;
    for (const Vec3& q : c.route)
      if (Vec3::Distance(q, p) < 0.85f) {
        passes = true;
        break;
      }
    if (!passes) continue;
    const auto& r = orvan::ForceSearch(bp.graph, c.start, c.end, cell);
    if (r.empty()) return true;
    alt[i].assign(r.begin(), r.end());
  }
  return false;
}

void BM_BlockCheck_CrossingCell(benchmark::State& state) {
  BlockPlatform& bp = GetBlockPlatform();
  std::vector<std::vector<Vec3>> alt(bp.crossings.size());
  for (auto _ : state) benchmark::DoNotOptimize(CheckForBlock(bp, bp.crossingCell, alt));
}
BENCHMARK(BM_BlockCheck_CrossingCell)->Unit(benchmark::kMicrosecond);

// Mean over every cell the routes pass (the cells a player can be refused on).
void BM_BlockCheck_RouteCells(benchmark::State& state) {
  BlockPlatform& bp = GetBlockPlatform();
  std::vector<std::vector<Vec3>> alt(bp.crossings.size());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CheckForBlock(bp, bp.candidates[i], alt));
    if (++i == bp.candidates.size()) i = 0;
  }
  state.SetLabel(fmt::format("{} cells", bp.candidates.size()));
}
BENCHMARK(BM_BlockCheck_RouteCells)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then one line per grid with the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if ((r.run_type != Run::RT_Iteration && !median) || r.error_occurred) continue;
      std::string name = r.benchmark_name();
      int size = 0, diag = 0, corners = 0;
      char kind[64] = {};
      if (std::sscanf(name.c_str(), "BM_%63[A-Za-z]/%d/%d/%d", kind, &size, &diag, &corners) != 4) continue;
      // A family's rows (third number 2) sit beside the single platforms' under the same kinds.
      if (std::string_view k(kind); k.size() > 6 && k.ends_with("Varied")) kind[k.size() - 6] = '\0';
      double us = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e6;
      auto it = r.counters.find("expanded");
      double exp = it == r.counters.end() ? 0 : it->second.value;
      // With repetitions the median is shown; without their aggregates, the quickest repetition.
      auto& cell = rows_[{corners, size, diag}][kind];
      auto& fromMedian = medianShown_[{corners, size, diag, kind}];
      if (median) {
        cell = {us, exp};
        fromMedian = true;
      } else if (!fromMedian && (cell.first == 0 || us < cell.first)) {
        cell = {us, exp};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    fmt::print("\n{:>6} {:>6} {:>4} | {:>11} {:>9} {:>7} | {:>12} {:>9} | {:>9} {:>9} | {:>11} {:>9} | {:>8} {:>6} {:>7}\n",
               "from", "grid", "conn", "search_us", "expanded", "ns/exp", "linear_us", "expanded", "heap_us", "expanded",
               "boost_us", "expanded", "x_linear", "x_heap", "x_boost");
    for (auto& [k, m] : rows_) {
      auto get = [&](const char* n) { return m.count(n) ? m[n] : std::pair<double, double>{0, 0}; };
      auto s = get("Search"), l = get("LinearScan"), h = get("BinaryHeap"), b = get("BoostAstar");
      auto x = [&](std::pair<double, double> o) { return s.first > 0 ? o.first / s.first : 0; };
      fmt::print("{:>6} {:>6} {:>4} | {:>11.2f} {:>9.0f} {:>7.1f} | {:>12.1f} {:>9.0f} | {:>9.2f} {:>9.0f} | {:>11.2f} {:>9.0f} | {:>8.1f} {:>6.2f} {:>7.2f}\n",
                 std::array{"edge", "corner", "family"}[std::get<0>(k)], fmt::format("{0}x{0}", std::get<1>(k)), std::get<2>(k) ? 8 : 4,
                 s.first, s.second, s.second > 0 ? s.first * 1000 / s.second : 0, l.first, l.second, h.first, h.second,
                 b.first, b.second, x(l), x(h), x(b));
    }
  }

 private:
  std::map<std::tuple<int, int, int>, std::map<std::string, std::pair<double, double>>> rows_;
  std::map<std::tuple<int, int, int, std::string>, bool> medianShown_;
};

// `--count KIND SIZE CONN N`: N searches of one kind (search, heap or boost) corner to corner on
// the reference platform of that size and connectivity (4 or 8), and nothing else, so that an
// instruction counter run over it with two values of N gives the cost of one search
// (scripts/search_instructions.sh). Prints the nodes expanded per search.
int CountRuns(int argc, char** argv) {
  const std::string kind = argc > 2 ? argv[2] : "";
  const int size = argc > 3 ? std::atoi(argv[3]) : 0, conn = argc > 4 ? std::atoi(argv[4]) : 0;
  const long n = argc > 5 ? std::atol(argv[5]) : -1;
  const bool known = kind == "search" || kind == "heap" || kind == "boost";
  if (argc != 6 || !known || size < 2 || size > 4096 || (conn != 4 && conn != 8) || n < 0) {
    fmt::print(stderr, "usage: bench_pathsearch --count search|heap|boost SIZE 4|8 N (SIZE from 2 to 4096, N 0 or more)\n");
    return 2;
  }
#ifndef ORVAN_HAVE_BOOST
  if (kind == "boost") {
    fmt::print(stderr, "bench_pathsearch: this build has no Boost Graph\n");
    return 2;
  }
#endif
  Platform& p = GetPlatform(size, conn == 8, true);
  PathSearch search;
  std::vector<HeapEntry> storage;
  storage.reserve(p.pos.size());
  int64_t expanded = 0;
  for (long i = 0; i < n; ++i) {
    if (kind == "search") expanded = SearchOnce(search, p);
    else if (kind == "heap") expanded = HeapSearchOnce(p, storage);
#ifdef ORVAN_HAVE_BOOST
    else expanded = BoostSearchOnce(p);
#endif
  }
  fmt::print("{} expanded\n", expanded);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--count") return CountRuns(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
