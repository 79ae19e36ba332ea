#include "paths/path_finder.h"

namespace orvan {
ORV_REGISTER_COMPONENT(PathFinder);

PathFinder::PathFinder() : pathSmoothing(static_cast<_PathSmoothing>(1)) {}
PathFinder::PathFinder(const PathFinder& o)
    : Component(o), pathSmoothing(o.pathSmoothing), ScanNodeLimitPerFrame(o.ScanNodeLimitPerFrame) {}
PathFinder::~PathFinder() = default;
void PathFinder::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(pathSmoothing);
  ORV_FIELD(ScanNodeLimitPerFrame);
}
void PathFinder::Awake() {}
void PathFinder::Update() {}
void PathFinder::OnDestroy() {}
void PathFinder::Init() {}
void PathFinder::GetPath(NodeTD*, NodeTD*, NodeGraph*, SetPathCallbackTD cb) { if (cb) cb({}); }
void PathFinder::GetPath(NodeTD*, NodeTD*, NodeGraph*, SetPathCallbackTD cb, const Component*) { if (cb) cb({}); }
std::vector<Vec3> PathFinder::ForceSearch(NodeTD*, NodeTD*, NodeTD*, NodeGraph*, int) { return {}; }
NodeTD* PathFinder::GetNearestNode(Vec3, NodeGraph*, int) { return nullptr; }
std::vector<Vec3>& PathFinder::SmoothPath(std::vector<Vec3>& p) { return p; }
bool PathFinder::IsPathSmoothingOn() { return true; }
std::vector<Vec3> PathFinder::InvertArray(const std::vector<Vec3>& p) { return {p.rbegin(), p.rend()}; }
void PathFinder::ResetGraph(NodeGraph*) {}
void PathFinder::ForgetGraph(const NodeGraph*) {}
bool PathFinder::IsSearchPausedOn(const NodeGraph*) { return false; }

}  // namespace orvan
