/*
 * Turns cell positions and walkable flags into a linked grid of nodes and finds the node nearest
 * to a point. Build checks its input, makes the nodes row by row, links them by distance and line
 * test, then derives two shortcuts: shared link patterns and a regular frame. GetNearestNode
 * searches outward in rings when that frame exists and otherwise scans the nodes. A search keeps
 * its scores, parents and states in the nodes themselves, so a fresh one needs ResetGraph first,
 * and KeepSearchState puts the old state back after a trial.
 */
#include "paths/node_graph.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>

namespace orvan {

using plat::Vec2;
using plat::Vec3;

// One expansion step of a route search. An Unassigned neighbour gets its scores and parent but
// stays Unassigned, so the caller has to open it. An Open one is changed only if the way through
// this node is shorter: with scoreG 3 and a link of 1.5, a neighbour at 5 drops to 4.5 and takes
// this node as parent. Neighbours in other states are left alone.
void NodeTD::ProcessNeighbour(Vec3 endPos) {
  for (size_t i = 0; i < neighbourNode.size(); ++i) {
    NodeTD* n = neighbourNode[i];
    float c = neighbourCost[i];
    if (n->listState == _ListStateTD::Unassigned) {
      n->scoreG = scoreG + c;
      n->scoreH = Vec3::Distance(n->pos, endPos);
      n->UpdateScoreF();
      n->parent = this;
    } else if (n->listState == _ListStateTD::Open) {
      tempScoreG = scoreG + c;
      if (tempScoreG < n->scoreG) {
        n->parent = this;
        n->scoreG = tempScoreG;
        n->UpdateScoreF();
      }
    }
  }
}

// Height is ignored, so a link up a slope costs the same as a level one and passes the same reach
// test in Build.
float GetHorizontalDistance(Vec3 p1, Vec3 p2) {
  return Vec3::Distance(Vec3(p1.x, 0, p1.z), Vec3(p2.x, 0, p2.z));
}

namespace {

// Candidate neighbour ids of `id` in slot order; -1 marks an empty slot.
int CandidateSlots(int id, int W, int N, int out[8]) {
  int k = 0;
  auto put = [&](int c, bool empty) { out[k++] = (empty || c < 0 || c >= N) ? -1 : c; };
  if (id < W) {
    put(id - 1, id == 0);
    put(id + 1, false);
    put(id + W - 1, false);
    put(id + W, false);
    put(id + W + 1, false);
  } else if (id < N - W) {
    put(id - W - 1, id == W);
    put(id - W, false);
    put(id - W + 1, false);
    put(id - 1, false);
    put(id + 1, false);
    put(id + W - 1, false);
    put(id + W, false);
    put(id + W + 1, id == N - W - 1);
  } else {
    put(id - 1, false);
    put(id + 1, id == N - 1);
    put(id - W - 1, id == N - W);
    put(id - W, false);
    put(id - W + 1, false);
  }
  return k;
}

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

NodeGraph NodeGraph::Build(int columns, int rows, std::span<const Vec3> pos,
                           std::span<const uint8_t> walkable, float gridSize, bool connectDiagonal,
                           const LineBlocked& lineBlocked, std::string* error) {
  NodeGraph g;
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return NodeGraph();
  };
  if (columns <= 0 || rows <= 0) return fail(fmt::format("grid of {} x {} cells has no cells", columns, rows));
  // Widened before multiplying; below this bound the cell count fits an int.
  if (static_cast<int64_t>(columns) * rows > (int64_t{1} << 30))
    return fail(fmt::format("grid of {} x {} cells is too large", columns, rows));
  const int N = columns * rows;
  if (static_cast<int>(pos.size()) != N || static_cast<int>(walkable.size()) != N)
    return fail(fmt::format("grid of {} cells given {} positions and {} walkable flags", N, pos.size(),
                            walkable.size()));
  // The negated test also refuses NaN.
  if (!(gridSize > 0) || !std::isfinite(gridSize)) return fail(fmt::format("grid size {} is not positive", gridSize));
  for (int i = 0; i < N; ++i)
    if (!Finite(pos[i])) return fail(fmt::format("cell {} has a non-finite position", i));
  if (error) error->clear();

  static std::atomic<uint64_t> serials{0};
  // Each successful Build takes a new number, and the atomic counter keeps numbers distinct across
  // threads.
  g.serial_ = ++serials;
  g.columns_ = columns;
  g.rows_ = rows;
  g.gridSize_ = gridSize;
  // Reserved in full, because links, parents and spans hold node addresses that a reallocation
  // would break.
  g.nodes_.reserve(N);
  for (int i = 0; i < N; ++i) {
    g.nodes_.emplace_back(pos[i], i);
    g.nodes_.back().walkable = walkable[i] != 0;
  }

  // For cells of 1.5, sides are 1.5 apart and corners about 2.12. A reach of 1.65 admits sides
  // only; 2.25 admits corners too, but not the cell two steps away at 3.
  const float reach = gridSize * (connectDiagonal ? 1.5f : 1.1f);
  std::vector<uint32_t> start(N + 1, 0);
  std::vector<int32_t> ids;
  ids.reserve(static_cast<size_t>(N) * (connectDiagonal ? 8 : 4));
  g.linkCost_.reserve(ids.capacity());
  for (int id = 0; id < N; ++id) {
    start[id] = static_cast<uint32_t>(ids.size());
    // A closed cell gets no links out, and the test below gives it none in. Opening it later does
    // not create them.
    if (!g.nodes_[id].walkable) continue;
    int slots[8];
    int k = CandidateSlots(id, columns, N, slots);
    for (int s = 0; s < k; ++s) {
      int c = slots[s];
      if (c < 0 || !g.nodes_[c].walkable) continue;
      float d = GetHorizontalDistance(g.nodes_[id].pos, g.nodes_[c].pos);
      if (!(d < reach)) continue;
      if (lineBlocked && lineBlocked(g.nodes_[id].pos, g.nodes_[c].pos)) continue;
      ids.push_back(c);
      g.linkCost_.push_back(d);
    }
  }
  start[N] = static_cast<uint32_t>(ids.size());

  // Pointers are filled in only now that the id list is complete; linkCost_ has stopped growing
  // too, so the spans below stay valid.
  g.linkNode_.resize(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) g.linkNode_[i] = &g.nodes_[ids[i]];
  // Distinct links per node, first occurrence kept.
  std::vector<std::vector<Link>> distinct(N);
  for (int id = 0; id < N; ++id) {
    uint32_t b = start[id], e = start[id + 1];
    if (e > b)
      g.nodes_[id].SetNeighbour(std::span<NodeTD* const>(g.linkNode_.data() + b, e - b),
                                std::span<const float>(g.linkCost_.data() + b, e - b));
    for (uint32_t i = b; i < e; ++i) {
      int c = ids[i];
      // The nodes receive the raw list, while links_ drops self-links and repeats. In a column of
      // three cells, id 0 has the slots -1, 1, 0, 1, 2: 0 is itself, 2 is out of reach, and 1 is
      // kept once.
      bool repeat = c == id;
      for (uint32_t j = b; j < i && !repeat; ++j) repeat = ids[j] == c;
      if (!repeat) distinct[id].push_back({c, g.linkCost_[i]});
    }
    g.degree_ = std::max(g.degree_, static_cast<int>(distinct[id].size()));
  }
  // A flat table with degree_ entries per node; an id of -1 ends a shorter row.
  g.links_.assign(static_cast<size_t>(N) * g.degree_, Link{-1, 0});
  for (int id = 0; id < N; ++id)
    std::copy(distinct[id].begin(), distinct[id].end(), g.links_.begin() + static_cast<ptrdiff_t>(id) * g.degree_);
  g.pos_.resize(N);
  g.walkable_.resize(N);
  for (int id = 0; id < N; ++id) {
    g.pos_[id] = g.nodes_[id].pos;
    g.walkable_[id] = g.nodes_[id].walkable ? 1 : 0;
    // Linked after walkable_ has its final size, since the stored address must not move.
    g.nodes_[id].walkable.at_ = &g.walkable_[id];
  }
  g.FindLinkPatterns();
  g.FindFrame();
  return g;
}

NodeGraph NodeGraph::BuildFlat(int columns, int rows, Vec3 origin, float gridSize,
                               std::span<const uint8_t> walkable, bool connectDiagonal) {
  std::vector<Vec3> pos;
  // The same size limits as Build, tested before allocating. With bad sizes pos stays empty and
  // Build refuses the grid.
  if (columns > 0 && rows > 0 && static_cast<int64_t>(columns) * rows <= (int64_t{1} << 30)) {
    pos.reserve(static_cast<size_t>(columns) * rows);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        pos.push_back(origin + Vec3(static_cast<float>(c) * gridSize, 0, static_cast<float>(r) * gridSize));
  }
  return Build(columns, rows, pos, walkable, gridSize, connectDiagonal);
}

// Groups nodes whose links have the same id offsets and costs, so that each needs only a small
// pattern index. An open grid of 4 x 4 cells of one unit without diagonals has nine patterns: four
// corners, four edges and the interior. An empty patternOf_ means that the plain links must be
// used.
void NodeGraph::FindLinkPatterns() {
  patternOf_.clear();
  patterns_.clear();
  const int N = Size();
  if (degree_ > 8) return;
  // A few hundred shapes cover any grid with even spacing; past that, the plain links serve.
  constexpr size_t kMaxPatterns = 1024;
  std::map<std::vector<std::pair<int32_t, uint32_t>>, uint16_t> index;
  std::vector<std::pair<int32_t, uint32_t>> shape;
  std::vector<uint16_t> of(static_cast<size_t>(N));
  for (int id = 0; id < N; ++id) {
    shape.clear();
    const Link* l = links_.data() + static_cast<size_t>(id) * degree_;
    for (int k = 0; k < degree_ && l[k].id >= 0; ++k) {
      uint32_t bits;
      // Costs are compared by their bits, so sharing a pattern never alters a cost, even by
      // rounding.
      std::memcpy(&bits, &l[k].cost, sizeof bits);
      shape.emplace_back(l[k].id - id, bits);
    }
    auto [it, added] = index.try_emplace(shape, static_cast<uint16_t>(patterns_.size()));
    if (added) {
      // One shape too many drops the patterns altogether; patternOf_ is still empty at this point.
      if (patterns_.size() == kMaxPatterns) {
        patterns_.clear();
        return;
      }
      LinkPattern p{};
      p.count = static_cast<int32_t>(shape.size());
      for (size_t k = 0; k < shape.size(); ++k) {
        p.off[k] = shape[k].first;
        p.cost[k] = l[k].cost;
      }
      patterns_.push_back(p);
    }
    of[static_cast<size_t>(id)] = it->second;
  }
  patternOf_ = std::move(of);
}

// Tests whether the nodes lie on an evenly spaced square grid, seen from above and at any
// rotation. The first node and its neighbours along the row and column give the axes, which must
// match in length and be perpendicular to within about 0.1%. Grids under 64 nodes keep the plain
// scan.
void NodeGraph::FindFrame() {
  regular_ = false;
  const int N = Size();
  if (N < 64 || columns_ < 2 || rows_ < 2) return;
  auto flat = [](Vec3 v) { return Vec2(v.x, v.z); };
  origin_ = flat(nodes_[0].pos);
  axisX_ = flat(nodes_[1].pos) - origin_;
  axisZ_ = flat(nodes_[columns_].pos) - origin_;
  float lx = axisX_.Magnitude(), lz = axisZ_.Magnitude();
  if (!(lx > 0) || std::fabs(lx - lz) > 1e-3f * lx) return;
  float dot = axisX_.x * axisZ_.x + axisX_.y * axisZ_.y;
  if (std::fabs(dot) > 1e-3f * lx * lz) return;
  spacing_ = lx;
  float slack = 0;
  for (int id = 0; id < N; ++id) {
    Vec2 want = origin_ + axisX_ * static_cast<float>(id % columns_) + axisZ_ * static_cast<float>(id / columns_);
    // The largest distance of a node from its ideal place; the ring search needs it to know when
    // it may stop.
    slack = std::max(slack, (flat(nodes_[id].pos) - want).Magnitude());
  }
  if (slack > 0.1f * spacing_) return;
  // Room for the rounding of the bound itself.
  frameSlack_ = slack + 1e-4f * spacing_;
  regular_ = true;
}

// Gives the same node as GetNearestNodeScan but looks at fewer cells. Mode 1 accepts only walkable
// nodes, mode 2 only closed ones, and other values accept both; the result is null when none
// qualifies.
NodeTD* NodeGraph::GetNearestNode(Vec3 point, int searchMode) {
  if (!regular_) return GetNearestNodeScan(point, searchMode);
  Vec2 d = Vec2(point.x, point.z) - origin_;
  // Projects onto the axis and divides by its squared length, giving a position in cells: 4.6
  // units along an axis of 1.5 is 4.6 * 1.5 / 2.25 = 3.07, so column 3.
  double u = (static_cast<double>(d.x) * axisX_.x + static_cast<double>(d.y) * axisX_.y) / (double(spacing_) * spacing_);
  double w = (static_cast<double>(d.x) * axisZ_.x + static_cast<double>(d.y) * axisZ_.y) / (double(spacing_) * spacing_);
  // Checked before rounding, as a huge or non-finite value has no usable integer cell.
  if (!std::isfinite(u) || !std::isfinite(w) || std::fabs(u) > 1e8 || std::fabs(w) > 1e8)
    return GetNearestNodeScan(point, searchMode);
  const long long C = columns_, R = rows_;
  const long long ci = std::llround(u), ck = std::llround(w);
  // The ring that reaches the farthest row or column, even from outside the grid. With 10 columns,
  // 8 rows and a start at column -3, row 2, it is 12.
  const long long rmax = std::max({std::llabs(ci), std::llabs(ci - (C - 1)), std::llabs(ck), std::llabs(ck - (R - 1))});
  NodeTD* best = nullptr;
  float bestD = 0;
  auto consider = [&](long long c, long long k) {
    NodeTD& n = nodes_[static_cast<size_t>(k * C + c)];
    if (searchMode == 1 && !n.walkable) return;
    if (searchMode == 2 && n.walkable) return;
    float dist = Vec3::Distance(point, n.pos);
    // The scan keeps the first of equal distances, which is the lowest id.
    if (!best || dist < bestD || (dist == bestD && n.ID < best->ID)) {
      best = &n;
      bestD = dist;
    }
  };
  for (long long r = 0; r <= rmax; ++r) {
    // Every cell of ring r is at least (r - 0.5) cells away horizontally.
    float lower = spacing_ * (static_cast<float>(r) - 0.5f) - frameSlack_;
    // bestD includes height, so it is never below the horizontal distance and the bound holds.
    // With cells of 1.5 and a best of 0.9, ring 1 (bound 0.75) is searched and ring 2 (2.25) is
    // not. A tie continues, since a lower id may still win.
    if (best && lower > bestD) break;
    for (long long k = std::max(0LL, ck - r); k <= std::min(R - 1, ck + r); ++k) {
      // The ring's first and last rows are walked in full, the rows between only at their two
      // ends, so no cell is visited twice.
      if (k == ck - r || k == ck + r) {
        for (long long c = std::max(0LL, ci - r); c <= std::min(C - 1, ci + r); ++c) consider(c, k);
      } else {
        if (ci - r >= 0 && ci - r < C) consider(ci - r, k);
        if (r > 0 && ci + r >= 0 && ci + r < C) consider(ci + r, k);
      }
    }
  }
  return best;
}

NodeTD* NodeGraph::GetNearestNodeScan(Vec3 point, int searchMode) {
  NodeTD* best = nullptr;
  float bestD = 0;
  for (NodeTD& n : nodes_) {
    if (searchMode == 1 && !n.walkable) continue;
    if (searchMode == 2 && n.walkable) continue;
    float d = Vec3::Distance(point, n.pos);
    // The strict comparison keeps the lowest id among equal distances, a rule the ring search has
    // to match.
    if (!best || d < bestD) {
      best = &n;
      bestD = d;
    }
  }
  return best;
}

// Scores may stay, because ProcessNeighbour overwrites them when it first reaches an Unassigned
// node.
void NodeGraph::ResetGraph() {
  for (NodeTD& n : nodes_) {
    n.listState = _ListStateTD::Unassigned;
    n.parent = nullptr;
  }
}

// Copies each node's search fields in id order, and the destructor writes them back at the end of
// the scope. Walkable flags are not included, so a caller that closes cells for a trial must
// reopen them itself. A null graph is accepted and does nothing.
KeepSearchState::KeepSearchState(NodeGraph* graph) : graph_(graph) {
  if (!graph_) return;
  plat::ReserveFor(*kept_, static_cast<size_t>(graph_->Size()));
  for (const NodeTD& n : graph_->Nodes())
    kept_->push_back({n.scoreG, n.scoreH, n.scoreF, n.tempScoreG, n.parent, n.listState});
}

KeepSearchState::~KeepSearchState() {
  // The graph must outlive this object. If its node count has changed, the saved entries no longer
  // match and nothing is restored.
  if (!graph_ || static_cast<size_t>(graph_->Size()) != kept_->size()) return;
  std::span<NodeTD> nodes = graph_->Nodes();
  for (size_t i = 0; i < kept_->size(); ++i) {
    const Kept& k = (*kept_)[i];
    NodeTD& n = nodes[i];
    n.scoreG = k.scoreG;
    n.scoreH = k.scoreH;
    n.scoreF = k.scoreF;
    n.tempScoreG = k.tempScoreG;
    n.parent = k.parent;
    n.listState = k.listState;
  }
}

}  // namespace orvan
