// The node grid of one build platform: one node per cell, in row-major order, each linked to
// the walkable cells around it. Route searches (paths/path_search.h) run over it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scratch.h"

namespace orvan {

enum class _ListStateTD : uint8_t { Unassigned = 0, Open = 1, Close = 2 };

// A node's walkable flag. It reads and assigns like a bool; for the nodes of a graph the value
// lives in the graph's packed cell array, where every search reads it. A copy of a node is
// detached and keeps its own value.
class WalkableFlag {
 public:
  WalkableFlag(bool v = true) : own_(v ? 1 : 0) {}
  WalkableFlag(const WalkableFlag& o) : own_(static_cast<bool>(o) ? 1 : 0) {}
  WalkableFlag& operator=(const WalkableFlag& o) { return *this = static_cast<bool>(o); }
  WalkableFlag& operator=(bool v) {
    *(at_ ? at_ : &own_) = v ? 1 : 0;
    return *this;
  }
  operator bool() const { return *(at_ ? at_ : &own_) != 0; }

 private:
  friend class NodeGraph;
  uint8_t* at_ = nullptr;
  uint8_t own_;
};

// One grid cell. The neighbour arrays point into storage owned by the NodeGraph the node lives in.
class NodeTD {
 public:
  NodeTD() = default;
  NodeTD(plat::Vec3 position, int id) : ID(id), pos(position) {}

  int ID = -1;
  plat::Vec3 pos;  // cell centre on the ground, world space
  WalkableFlag walkable;
  _ListStateTD listState = _ListStateTD::Unassigned;
  float scoreG = 0, scoreH = 0, scoreF = 0;
  float tempScoreG = 0;
  NodeTD* parent = nullptr;
  // Parallel arrays: neighbourCost[i] is the cost of stepping to neighbourNode[i]. Empty for a
  // node that was not walkable when the graph was built.
  std::span<NodeTD* const> neighbourNode;
  std::span<const float> neighbourCost;

  void SetNeighbour(std::span<NodeTD* const> nodes, std::span<const float> costs) {
    neighbourNode = nodes;
    neighbourCost = costs;
  }
  // One relaxation step of the search, run on the node being closed. The route search in
  // path_search.h does the same arithmetic on its own working copy.
  void ProcessNeighbour(const NodeTD& end) { ProcessNeighbour(end.pos); }
  void ProcessNeighbour(plat::Vec3 endPos);
  void UpdateScoreF() { scoreF = scoreG + scoreH; }
};

// Distance between two points ignoring height: the cost of a step.
float GetHorizontalDistance(plat::Vec3 p1, plat::Vec3 p2);

class NodeGraph {
 public:
  // True when something stands on the straight line between two node positions (a wall the
  // ground test did not see); such cells are not linked.
  using LineBlocked = std::function<bool(plat::Vec3 from, plat::Vec3 to)>;

  NodeGraph() = default;
  NodeGraph(const NodeGraph&) = delete;
  NodeGraph& operator=(const NodeGraph&) = delete;
  NodeGraph(NodeGraph&&) = default;
  NodeGraph& operator=(NodeGraph&&) = default;

  // Builds the graph of a grid of `columns` x `rows` cells. `pos` and `walkable` hold one entry
  // per cell in id order (id = row * columns + column, rows along the platform's local z).
  // Neighbours are found as the platform does it: eight candidate slots by id offset, kept when
  // walkable, closer than 1.1 g (1.5 g with diagonals) and not cut by `lineBlocked`.
  // On bad input (sizes that do not match, non-finite positions, g <= 0) the graph is left empty
  // and `error` (when given) receives the reason.
  static NodeGraph Build(int columns, int rows, std::span<const plat::Vec3> pos,
                         std::span<const uint8_t> walkable, float gridSize, bool connectDiagonal,
                         const LineBlocked& lineBlocked = {}, std::string* error = nullptr);
  // Flat, unrotated grid whose cell (0, 0) is centred at `origin`.
  static NodeGraph BuildFlat(int columns, int rows, plat::Vec3 origin, float gridSize,
                             std::span<const uint8_t> walkable, bool connectDiagonal);

  int Size() const { return static_cast<int>(nodes_.size()); }
  bool Empty() const { return nodes_.empty(); }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  float GridSize() const { return gridSize_; }
  bool Contains(int id) const { return id >= 0 && id < Size(); }
  NodeTD& operator[](int id) { return nodes_[id]; }
  const NodeTD& operator[](int id) const { return nodes_[id]; }
  std::span<NodeTD> Nodes() { return nodes_; }
  std::span<const NodeTD> Nodes() const { return nodes_; }

  // searchMode 0: any node, 1: walkable nodes, 2: nodes that are not walkable. Smallest 3D
  // distance wins, the first in id order on a tie; nullptr when there is no such node.
  // On a regular grid it searches outwards from the cell under the point (same answer as the
  // scan over every node, found in time proportional to the cells looked at).
  NodeTD* GetNearestNode(plat::Vec3 point, int searchMode = 1);
  // The plain scan over every node (the reference for the search above).
  NodeTD* GetNearestNodeScan(plat::Vec3 point, int searchMode = 1);
  // Clears the per-search list state and parents of every node (scores are kept).
  void ResetGraph();

  // Packed copies for the search. Positions and walkable flags by node id (the flag is the one
  // NodeTD::walkable reads and writes; positions do not change after Build). Links: Degree()
  // entries per node, in neighbour order, with repeated and self links dropped (they never
  // change a search), padded with id -1.
  struct Link {
    int32_t id;
    float cost;
  };
  const plat::Vec3* Positions() const { return pos_.data(); }
  const uint8_t* Walkable() const { return walkable_.data(); }
  const Link* Links() const { return links_.data(); }
  int Degree() const { return degree_; }
  // The same links told by their shape: on a grid most nodes link to the same neighbours at the
  // same id offsets and costs, so each node names one of a few shared patterns (node id + off[k],
  // cost[k] for k < count, in link order). Empty (HasLinkPatterns false) when the nodes have too
  // many different shapes to share, as on a platform turned at an angle, whose step costs differ
  // in their last bits from cell to cell.
  struct LinkPattern {
    int32_t count;
    int32_t off[8];
    float cost[8];
  };
  bool HasLinkPatterns() const { return !patternOf_.empty(); }
  const uint16_t* PatternOf() const { return patternOf_.data(); }
  const LinkPattern* Patterns() const { return patterns_.data(); }
  // Tells graphs apart for caches kept outside the graph: each Build gives a new value (0 for a
  // graph that was never built). A moved graph keeps its value.
  uint64_t Serial() const { return serial_; }

 private:
  std::vector<NodeTD> nodes_;
  std::vector<NodeTD*> linkNode_;  // every node's neighbourNode, back to back
  std::vector<float> linkCost_;
  std::vector<plat::Vec3> pos_;
  std::vector<uint8_t> walkable_;
  std::vector<Link> links_;
  std::vector<uint16_t> patternOf_;
  std::vector<LinkPattern> patterns_;
  void FindLinkPatterns();
  int degree_ = 0;
  uint64_t serial_ = 0;
  int columns_ = 0, rows_ = 0;
  float gridSize_ = 1;
  // Horizontal frame of the node positions when they lie on a regular square grid: cell (c, r)
  // sits at origin + c * axisX + r * axisZ, give or take `frameSlack`.
  bool regular_ = false;
  plat::Vec2 origin_, axisX_, axisZ_;
  float spacing_ = 0, frameSlack_ = 0;
  void FindFrame();
};

// Keeps the search fields of every node of a graph (scores, temporary score, parent, list state)
// and puts them back when it goes, so searches run meanwhile leave no trace in the graph. A
// later search starts from the scores the graph holds, so a search that only looks ahead (the
// placement preview) must not change them. The graph must stay built while the guard lives.
class KeepSearchState {
 public:
  explicit KeepSearchState(NodeGraph* graph);
  ~KeepSearchState();
  KeepSearchState(const KeepSearchState&) = delete;
  KeepSearchState& operator=(const KeepSearchState&) = delete;

 private:
  struct Kept {
    float scoreG, scoreH, scoreF, tempScoreG;
    NodeTD* parent;
    _ListStateTD listState;
  };
  NodeGraph* graph_;
  plat::ScratchList<Kept> kept_;  // the cursor looks every frame: no allocation once grown
};

}  // namespace orvan
