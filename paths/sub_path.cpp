/*
 * Keeps one crossing's route current. Init finds the end nodes and starts a search; the answer
 * comes back through SetPath, which stores the route, raises the platform's version and then tells
 * the listeners. SwitchToSubPath sends the stored detour down the same way, so both kinds of
 * change look alike from outside.
 */
#include "paths/sub_path.h"

#include "paths/build_manager.h"
#include "paths/path_finder.h"
#include "paths/platform_td.h"

namespace orvan {

namespace {
Signal<SubPath*> g_pathChanged;
}  // namespace
Sink<SubPath*>& SubPath::onPathChangedE = g_pathChanged;
ORV_ON_ENGINE_RESET("route change handlers", [] { g_pathChanged.Clear(); });

void SubPath::Init(PlatformTD* platform) {
  parentPlatform = platform;
  NodeGraph* graph = platform ? platform->GetNodeGraph() : nullptr;
  startN = PathFinder::GetNearestNode(connectStart.position(), graph);
  endN = PathFinder::GetNearestNode(connectEnd.position(), graph);
  path.push_back((connectStart.position() + connectEnd.position()) * 0.5f);
  SearchNewPath(graph);
}

bool SubPath::IsNodeInPath(const NodeTD* node) const {
  if (!node) return false;
  const PlatformTD* pf = parentPlatform.get();
  float g = pf ? pf->gridSize_ : BuildManager::GetGridSize();
  // With cells of 1.5 the limit is 1.275, so a route point on a neighbouring cell's centre, 1.5
  // away, does not count.
  float limit = 0.85f * g;
  for (const Vec3& p : path)
    if (Vec3::Distance(p, node->pos) < limit) return true;
  return false;
}

void SubPath::SearchNewPath(NodeGraph* nodeGraph) {
  // The callback keeps a bare pointer to this crossing, which must therefore stay at its address
  // until the search answers.
  PathFinder::GetPath(startN, endN, nodeGraph, [this](std::vector<Vec3> route) { SetPath(std::move(route)); });
}

void SubPath::SetPath(std::vector<Vec3> wpList) {
  path = std::move(wpList);
  if (PlatformTD* pf = parentPlatform.get()) ++pf->version_;
  if (g_pathChanged.HandlerCount() > 0) g_pathChanged.Raise(this);
}

void SubPath::SwitchToSubPath() {
  std::vector<Vec3> route = std::move(altPath);
  altPath = {};
  SetPath(std::move(PathFinder::SmoothPath(route)));
}

}  // namespace orvan
