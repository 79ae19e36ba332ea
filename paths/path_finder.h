// Routes across a platform's node grid: queued requests searched over several frames (at most
// ScanNodeLimitPerFrame + 1 node expansions per frame), the immediate search of the block
// check, nearest-node queries and route smoothing.
#pragma once

#include <functional>
#include <vector>

#include "core/common.h"
#include "platform/uncopied.h"

namespace orvan {

class NodeTD;
class NodeGraph;
class PathSearch;
enum class _PathSmoothing;  // paths/path_search.h: Off = 0, On = 1

// Receives the finished route (empty when there is none).
using SetPathCallbackTD = std::function<void(std::vector<Vec3>)>;

struct SearchQueue {
  NodeTD* startNode = nullptr;
  NodeTD* endNode = nullptr;
  NodeGraph* graph = nullptr;
  SetPathCallbackTD callBackFunc;
  // When set, the callback is dropped if this object is gone by the time the route is ready.
  ObjId owner;
};

class PathFinder : public Component {
  ORV_COMPONENT(PathFinder, Component)
  PathFinder();
  PathFinder(const PathFinder&);
  ~PathFinder() override;

  std::vector<SearchQueue> searchQueueList;
  bool searching = false;
  _PathSmoothing pathSmoothing;  // On unless the level says otherwise
  int ScanNodeLimitPerFrame = 1000;

  static inline Ref<PathFinder> instance;

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // Creates an object "PathFinder" holding one when there is none.
  static void Init();
  // Requests a route; the callback may run before GetPath returns (small grids) or frames later.
  static void GetPath(NodeTD* startN, NodeTD* endN, NodeGraph* graph, SetPathCallbackTD callBackFunc);
  static void GetPath(NodeTD* startN, NodeTD* endN, NodeGraph* graph, SetPathCallbackTD callBackFunc,
                      const Component* owner);
  // Immediate search with blockN counted as not walkable. A timed search on the same grid that
  // is paused between frames is finished (and called back) first, so the two never interleave.
  static std::vector<Vec3> ForceSearch(NodeTD* startN, NodeTD* endN, NodeTD* blockN, NodeGraph* graph,
                                       int footprint = -1);
  // searchMode 0: any node, 1 (default): walkable nodes, 2: nodes that are not walkable.
  static NodeTD* GetNearestNode(Vec3 point, NodeGraph* graph, int searchMode = 1);
  static std::vector<Vec3>& SmoothPath(std::vector<Vec3>& p);
  static bool IsPathSmoothingOn();
  static std::vector<Vec3> InvertArray(const std::vector<Vec3>& p);
  static void ResetGraph(NodeGraph* nodeGraph);
  // A grid is going away: drop its queued requests and abandon a search running on it.
  static void ForgetGraph(const NodeGraph* graph);

  // Whether a timed search is paused between frames on this grid.
  static bool IsSearchPausedOn(const NodeGraph* graph);
  // Runs a timed search paused on this grid to its end now and calls its requester back.
  static void FinishPausedSearch(const NodeGraph* graph);

 private:
  void StartSearch(SearchQueue q);
  bool StepSearch();  // runs one frame's share; true when the search ended
  void FinishSearch();
  void FinishPausedSearchOn(const NodeGraph* graph);

  Uncopied<PathSearch> search_;
  SearchQueue active_;
  bool startedThisFrame_ = false;
  uint64_t startFrame_ = 0;
};

}  // namespace orvan
