// Best-first route search over a platform's node grid, resumable so the path finder can spread
// it over frames, plus the immediate search the block check runs and the route smoothing.
//
// Choice rule: the open node with the smallest scoreF is expanded next; on equal scores the one
// in the lowest open-list slot, where a node takes the oldest freed slot or else the next unused
// one. The open list here is a 4-ary heap keyed on (scoreF, slot) packed into 64 bits (on a
// grid of up to 2^16 nodes with the node id after the slot), so it makes exactly the choices a
// scan over the slots would, at heap cost.
//
// Working state (scores, parents, open/closed) lives in the search object, not in the nodes, so
// a block check can run while a timed search on the same grid is paused between frames. The
// inputs and outputs match a search that works in the nodes: it starts from the start node's
// scoreG as left by earlier searches, and when it ends (or is cancelled) it writes scoreG,
// scoreH, scoreF and tempScoreG of every node it touched. Nodes' listState and parent are left
// Unassigned / null, the state the grid is in between searches.
#pragma once

#include <cstdint>
#include <vector>

#include "paths/node_graph.h"
#include "platform/fields.h"
#include "platform/math.h"

namespace orvan {

enum class _PathSmoothing { Off = 0, On = 1 };

enum class SearchStatus { Idle, Paused, Found, NoRoute };

class PathSearch {
 public:
  PathSearch() = default;
  PathSearch(const PathSearch&) = delete;
  PathSearch& operator=(const PathSearch&) = delete;

  // Starts a search from node `startID` to node `endID`; node `blockID` (-1: none) counts as not
  // walkable for this search only. A search still under way is cancelled first. Ids outside the
  // graph give NoRoute at once. Nothing runs until Run / RunToEnd.
  void Begin(NodeGraph& graph, int startID, int endID, int blockID = -1,
             _PathSmoothing smoothing = _PathSmoothing::On);
  // Runs the search for one frame: it pauses (Paused) once more than `scanNodeLimitPerFrame`
  // nodes have been chosen since the last pause, so at most limit + 1 per call; call again next
  // frame to continue. A pause can come right after the end node was chosen: the route is then
  // delivered by the next call.
  SearchStatus Run(int scanNodeLimitPerFrame);
  // Runs to the end without pausing.
  SearchStatus RunToEnd();
  // Abandons a search under way; scores written so far are kept in the nodes.
  void Cancel();

  SearchStatus Status() const { return status_; }
  bool Running() const { return status_ == SearchStatus::Paused; }
  const NodeGraph* Graph() const { return graph_; }
  // Found: the node positions from start to end, smoothed when asked; NoRoute: empty. The list
  // is reused by the next search: copy it to keep it.
  const std::vector<plat::Vec3>& Route() const { return route_; }
  // Nodes closed by the current / last search.
  int Expanded() const { return at_.expanded; }

 private:
  static constexpr int32_t kUntouched = -1;  // Unassigned, not written this search
  static constexpr int32_t kScored = -2;     // Unassigned (not walkable) but given scores
  static constexpr int32_t kClosed = -3;

  struct Work {
    // scoreF is always G + H (the same float sum the search would store), so it is not kept.
    float G, H;
    int32_t tag;    // >= 0: Open in that slot; else one of the constants above
    uint32_t mark;  // H holds the estimate to the end point with this mark (0: none)
  };

  void Reserve(int n);
  SearchStatus Dispatch(int limit);
  template <bool kTrack, bool kShared, bool kSmall>
  SearchStatus Loop(int limit);
  void Finish(SearchStatus st);
  // Writes the scores back to the nodes (and smooths the route when asked, along the way).
  void Commit(bool smoothRoute);
  void GrowHeap(uint32_t need);

  NodeGraph* graph_ = nullptr;
  SearchStatus status_ = SearchStatus::Idle;
  _PathSmoothing smoothing_ = _PathSmoothing::On;
  int32_t start_ = -1, end_ = -1, block_ = -1;
  plat::Vec3 endPos_;
  // Where the search stands between frames; the loop keeps it in locals while it runs.
  struct Progress {
    int32_t cur = -1;  // the node chosen last, closed next
    int count = 0;     // choices since the last pause
    int expanded = 0;
    // Heap entries; stale ones (left by lowered scores) that may still be among them.
    uint32_t heapSize = 0, lowered = 0;
    // The best node opened by the last expansion, kept out of the heap.
    bool held = false;
    uint64_t heldKey = 0;
    int32_t heldNode = -1;
    // Free slot ring (oldest freed first) and slots used so far.
    uint32_t freeHead = 0, freeCount = 0, used = 0;
    uint32_t scoredCount = 0, tempCount = 0;  // entries in scored_ and tempG_
  };
  Progress at_;

  std::vector<Work> work_;
  std::vector<int32_t> parent_;  // node the best known step comes from (read only for the route)
  // A node's H is kept from one search to the next: it is reused while the node's estimate mark
  // equals the mark of the (graph, end point) now searched. Marks are handed out per pair, the
  // last few pairs remembered, so block checks on two routes keep both.
  struct EstimateKey {
    uint64_t serial;
    uint32_t x, y, z;
    uint32_t mark;
  };
  EstimateKey recent_[4] = {};
  uint32_t nextMark_ = 0, recentNext_ = 0;
  uint32_t mark_ = 0;
  void PickEstimateMark(uint64_t serial, plat::Vec3 end);
  // Nodes given scores this search, and tempScoreG written this search (the first counts
  // entries; each node is scored and closed at most once, so a grid's size is room enough).
  std::vector<int32_t> scored_;
  std::vector<std::pair<int32_t, float>> tempG_;
  // The heap of (ordered scoreF << 32) | slot (and node id, see Key in the .cpp). A node given a lower score gets a new entry; the
  // old one is dropped when it comes to the top. heap_ holds the storage; heapAt_ points three
  // entries past a 64-byte boundary, so each group of four children (4i+1 .. 4i+4) fills half a
  // cache line. Entries from at_.heapSize up to the end of the storage read as the largest key.
  std::vector<uint64_t> heap_;
  uint64_t* heapAt_ = nullptr;
  uint32_t heapCap_ = 0;
  std::vector<int32_t> slotNode_;                    // slot -> node open in it
  std::vector<uint32_t> freeSlots_;                  // ring, oldest freed first
  bool track_ = false;    // heapPos_ kept: lowered scores move their entry instead
  bool small_ = false;    // compact keys (see path_search.cpp)
  std::vector<uint32_t> heapPos_;  // slot (node on a small grid) -> index in the heap, when track_
  std::vector<plat::Vec3> route_;
};

// Immediate search with `blockID` (-1: none) treated as not walkable; no node's walkable flag
// changes. Returns the route (empty when there is none; valid until the next ForceSearch).
// Uses one shared search object, so it
// may run while timed searches are paused; it must not be called from inside itself.
const std::vector<plat::Vec3>& ForceSearch(NodeGraph& graph, int startID, int endID, int blockID,
                                           _PathSmoothing smoothing = _PathSmoothing::On);

// p[i] = (p[i-1] + p[i] + p[i+1]) / 3 for i = 1 .. count-2 in order, in place (so each point is
// averaged with the already smoothed one before it); first and last points stay. Only when On
// and p has more than two points.
std::vector<plat::Vec3>& SmoothPath(std::vector<plat::Vec3>& p, _PathSmoothing smoothing);
std::vector<plat::Vec3> InvertArray(const std::vector<plat::Vec3>& p);

}  // namespace orvan

ORV_ENUM_NAMES(orvan::_PathSmoothing, ({"Off", "On"}), ({0, 1}));
