#include "paths/path_finder.h"

#include <utility>

#include "core/level_setup.h"
#include "paths/node_graph.h"
#include "paths/path_search.h"

namespace orvan {
ORV_REGISTER_COMPONENT(PathFinder);

namespace {
[[maybe_unused]] const bool g_setup = LevelSetup::Register(SetupStep::PathFinder, [] {
  // A path finder placed in the level registers itself on creation; otherwise one is made
  // on the first request.
  if (!PathFinder::instance) {
    if (PathFinder* pf = FindObjectOfType<PathFinder>()) PathFinder::instance = pf;
  }
});

_PathSmoothing CurrentSmoothing() {
  return PathFinder::instance ? PathFinder::instance->pathSmoothing : _PathSmoothing::On;
}
}  // namespace

PathFinder::PathFinder() : pathSmoothing(_PathSmoothing::On) {}
PathFinder::PathFinder(const PathFinder& o)
    : Component(o), pathSmoothing(o.pathSmoothing), ScanNodeLimitPerFrame(o.ScanNodeLimitPerFrame) {}
PathFinder::~PathFinder() = default;

void PathFinder::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(pathSmoothing);
  ORV_FIELD(ScanNodeLimitPerFrame);
}

void PathFinder::Awake() {
  // A second path finder stays idle.
  if (!instance) instance = this;
}

void PathFinder::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void PathFinder::Init() {
  if (instance) return;
  SceneObject obj = SceneObject::Create("PathFinder");
  PathFinder* pf = obj.AddComponent<PathFinder>();
  if (!instance) instance = pf;
}

void PathFinder::GetPath(NodeTD* startN, NodeTD* endN, NodeGraph* graph, SetPathCallbackTD callBackFunc) {
  GetPath(startN, endN, graph, std::move(callBackFunc), nullptr);
}

void PathFinder::GetPath(NodeTD* startN, NodeTD* endN, NodeGraph* graph, SetPathCallbackTD callBackFunc,
                         const Component* owner) {
  Init();
  PathFinder* pf = instance.get();
  SearchQueue q{startN, endN, graph, std::move(callBackFunc), owner ? owner->objectId() : ObjId{}};
  if (!pf) {  // could not make one (no scene): answer at once
    if (q.callBackFunc) q.callBackFunc({});
    return;
  }
  if (!pf->searching) pf->StartSearch(std::move(q));
  else pf->searchQueueList.push_back(std::move(q));
}

void PathFinder::Update() {
  if (searching) {
    // A search started this frame (by a request) has had its share already.
    if (Time::frameCount() != startFrame_) {
      if (StepSearch()) FinishSearch();
    }
    return;
  }
  if (!searchQueueList.empty()) {
    SearchQueue q = std::move(searchQueueList.front());
    searchQueueList.erase(searchQueueList.begin());
    StartSearch(std::move(q));
  }
}

void PathFinder::StartSearch(SearchQueue q) {
  if (!search_) search_.emplace();
  active_ = std::move(q);
  searching = true;
  startFrame_ = Time::frameCount();
  bool valid = active_.graph && active_.startNode && active_.endNode;
  if (valid) {
    search_->Begin(*active_.graph, active_.startNode->ID, active_.endNode->ID, -1, pathSmoothing);
  } else {
    search_->Cancel();
  }
  if (!valid || StepSearch()) FinishSearch();
}

bool PathFinder::StepSearch() {
  SearchStatus st = search_->Run(ScanNodeLimitPerFrame);
  return st != SearchStatus::Paused;
}

void PathFinder::FinishSearch() {
  std::vector<Vec3> route;
  if (search_->Status() == SearchStatus::Found && active_.graph) route = search_->Route();
  SearchQueue done = std::move(active_);
  active_ = SearchQueue{};
  // The callback runs while `searching` is still set, so a request it makes is queued.
  bool ownerGone = static_cast<bool>(done.owner) && !ResolveNode(done.owner);
  if (done.callBackFunc && !ownerGone) done.callBackFunc(std::move(route));
  searching = false;
  if (done.graph) done.graph->ResetGraph();
}

void PathFinder::FinishPausedSearchOn(const NodeGraph* graph) {
  if (!searching || !search_ || active_.graph != graph || search_->Status() != SearchStatus::Paused) return;
  search_->RunToEnd();
  FinishSearch();
}

void PathFinder::FinishPausedSearch(const NodeGraph* graph) {
  if (PathFinder* pf = instance.get()) pf->FinishPausedSearchOn(graph);
}

bool PathFinder::IsSearchPausedOn(const NodeGraph* graph) {
  PathFinder* pf = instance.get();
  return pf && pf->searching && pf->search_ && pf->active_.graph == graph &&
         pf->search_->Status() == SearchStatus::Paused;
}

std::vector<Vec3> PathFinder::ForceSearch(NodeTD* startN, NodeTD* endN, NodeTD* blockN, NodeGraph* graph,
                                          int footprint) {
  if (!graph || !startN || !endN) return {};
  // The two searches share the grid's node state: a timed search paused on this grid is run to
  // its end (and its requester called back) before the immediate one starts.
  if (PathFinder* pf = instance.get()) pf->FinishPausedSearchOn(graph);
  // blockN counts as not walkable for this search only; no node's flag is touched, and the
  // search leaves every node's list state and parent cleared, so there is nothing to reset.
  return orvan::ForceSearch(*graph, startN->ID, endN->ID, blockN ? blockN->ID : -1, CurrentSmoothing());
}

NodeTD* PathFinder::GetNearestNode(Vec3 point, NodeGraph* graph, int searchMode) {
  return graph ? graph->GetNearestNode(point, searchMode) : nullptr;
}

std::vector<Vec3>& PathFinder::SmoothPath(std::vector<Vec3>& p) { return orvan::SmoothPath(p, CurrentSmoothing()); }

bool PathFinder::IsPathSmoothingOn() { return CurrentSmoothing() == _PathSmoothing::On; }

std::vector<Vec3> PathFinder::InvertArray(const std::vector<Vec3>& p) { return orvan::InvertArray(p); }

void PathFinder::ResetGraph(NodeGraph* nodeGraph) {
  if (nodeGraph) nodeGraph->ResetGraph();
}

void PathFinder::ForgetGraph(const NodeGraph* graph) {
  PathFinder* pf = instance.get();
  if (!pf || !graph) return;
  std::erase_if(pf->searchQueueList, [graph](const SearchQueue& q) { return q.graph == graph; });
  if (pf->searching && pf->active_.graph == graph) {
    if (pf->search_) pf->search_->Cancel();
    pf->active_ = SearchQueue{};
    pf->searching = false;
  }
}

}  // namespace orvan
