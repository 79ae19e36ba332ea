// One crossing of a creep path over a build platform: the route across the platform's node
// grid between the waypoints before and after it, searched again whenever towers change the
// grid. One global event tells creeps and the path indicator that a crossing's route changed.
#pragma once

#include <vector>

#include "core/common.h"
#include "paths/node_graph.h"

namespace orvan {

class PathTD;
class PlatformTD;

class SubPath {
 public:
  // Raised (by SetPath only) with the crossing whose route changed; listeners filter by
  // parentPath and wpIDPlatform. Engine::Reset removes every handler.
  static Sink<SubPath*>& onPathChangedE;

  Ref<PathTD> parentPath;
  Ref<PlatformTD> parentPlatform;
  int wpIDPlatform = -1;     // index of the platform waypoint in the path's wpList
  SceneObject connectStart;  // waypoint before the platform
  SceneObject connectEnd;    // waypoint after it
  NodeTD* startN = nullptr;  // entry and exit nodes on the platform's grid
  NodeTD* endN = nullptr;
  std::vector<Vec3> path;     // current route, in walking order
  std::vector<Vec3> altPath;  // route for the case that the tower being placed is built

  // After the platform's node grid exists: entry and exit nodes, a one-point stand-in route,
  // and the first search.
  void Init(PlatformTD* platform);
  // True when some point of the route lies closer than 0.85 cells to the node.
  bool IsNodeInPath(const NodeTD* node) const;
  // Asks the path finder for a new route; it arrives through SetPath, possibly frames later.
  void SearchNewPath(NodeGraph* nodeGraph);
  // Makes `wpList` the current route and raises onPathChangedE (also for an identical route).
  void SetPath(std::vector<Vec3> wpList);
  // Adopts the route the last block check computed in advance.
  void SwitchToSubPath();
};

}  // namespace orvan
