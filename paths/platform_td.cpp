#include "paths/platform_td.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "core/orvan.h"
#include "paths/build_manager.h"
#include "paths/node_generator.h"
#include "paths/path_finder.h"
#include "paths/path_search.h"
#include "paths/path_td.h"
#include "platform/data_limits.h"
#include "platform/render.h"
#include "units/unit_tower.h"

namespace orvan {
ORV_REGISTER_COMPONENT(PlatformTD);

namespace {

// Cells along one side of a platform `scale` units long, as Format makes it: at least one.
int CellsAlong(float scale, float gridSize) {
  float q = scale / gridSize;
  if (!(q >= 0.5f)) return 1;
  // Far beyond the largest platform the count no longer matters: such a grid is refused.
  if (q >= 1e9f) return 1'000'000'000;
  return std::max(1, mathf::RoundToInt(q));
}

// A level is refused when a platform would have more cells than the largest platform: its
// grid alone would take more memory than the whole game.
void CheckPlatformSizes(const std::vector<SceneObject>& objects, bool scene, LoadCheckReport& report) {
  if (!scene) return;  // the build grid is the level's
  float grid = 1.5f;
  for (const SceneObject& o : objects)
    if (BuildManager* bm = o.GetComponent<BuildManager>()) {
      grid = std::max(0.25f, bm->gridSize);  // as BuildManager::Init makes it
      break;
    }
  for (const SceneObject& o : objects) {
    if (!o.GetComponent<PlatformTD>()) continue;
    Vec3 s = o.lossyScale();
    long long nx = CellsAlong(s.x, grid), nz = CellsAlong(s.z, grid);
    if (nx * nz > limits::kLargestPlatformCells)
      report.Add(o, "scale",
                 fmt::format("the platform is {} x {} cells of {} units; the largest platform has {} cells", nx, nz, grid,
                             limits::kLargestPlatformCells));
  }
}
[[maybe_unused]] const bool g_sizeCheck = Resources::AddLoadCheck(CheckPlatformSizes);

}  // namespace

PlatformTD::~PlatformTD() = default;

void PlatformTD::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(size);
  ORV_FIELD(unavailableTowerIDList);
  ORV_FIELD(GizmoShowNodes);
}

void PlatformTD::Awake() {
  thisObj = gameObject();
  thisT = thisObj;
}

void PlatformTD::OnDestroy() {
  // Searches queued for this grid must not outlive it.
  if (nodeGraph) PathFinder::ForgetGraph(nodeGraph.get());
}

void PlatformTD::Init(float gridSize, bool autoAdjustTextureToGrid, const std::vector<Ref<UnitTower>>& towerList) {
  thisObj = gameObject();
  thisT = thisObj;
  thisObj.SetLayer(Orvan::GetLayerPlatform());
  Format(gridSize, autoAdjustTextureToGrid);
  VerifyTowers(towerList);
  if (walkable) {
    GenerateNode(0);
    for (const auto& sp : subPathList) sp->Init(this);
  }
}

void PlatformTD::Format(float gridSize, bool autoAdjustTextureToGrid) {
  gridSize_ = gridSize;
  SceneObject obj = gameObject();
  obj.SetEulerAngles({0, obj.eulerAngles().y, 0});
  Vec3 s = obj.lossyScale();
  int nx = CellsAlong(s.x, gridSize);
  int nz = CellsAlong(s.z, gridSize);
  obj.SetLocalScale({static_cast<float>(nx) * gridSize, 1, static_cast<float>(nz) * gridSize});
  size = Vec2(static_cast<float>(nx), static_cast<float>(nz));
  if (autoAdjustTextureToGrid) {
    if (MeshRenderer* r = obj.GetComponent<MeshRenderer>()) {
      Vec3 ws = obj.lossyScale();
      r->material.textureOffset = Vec2(0.5f, 0.5f);
      r->material.textureScale = Vec2(ws.x / gridSize, ws.z / gridSize);
    }
  }
}

void PlatformTD::VerifyTowers(const std::vector<Ref<UnitTower>>& towerList) {
  availableTowerIDList.clear();
  for (const Ref<UnitTower>& t : towerList) {
    if (!t) continue;
    int id = t->catalogID;
    if (std::find(unavailableTowerIDList.begin(), unavailableTowerIDList.end(), id) != unavailableTowerIDList.end())
      continue;
    availableTowerIDList.push_back(id);
  }
}

int PlatformTD::AddSubPath(PathTD* pathInstance, int wpID, SceneObject startP, SceneObject endP) {
  walkable = true;
  SubPath* sp = subPathList.Add();
  sp->parentPath = pathInstance;
  sp->wpIDPlatform = wpID;
  sp->connectStart = startP;
  sp->connectEnd = endP;
  sp->parentPlatform = this;
  return subPathList.Count() - 1;
}

SubPath* PlatformTD::GetSubPath(int ID) const {
  if (ID < 0 || ID >= subPathList.Count()) return nullptr;
  return subPathList[static_cast<size_t>(ID)];
}

const std::vector<Vec3>& PlatformTD::GetSubPathPath(int ID) const {
  static const std::vector<Vec3> none;
  SubPath* sp = GetSubPath(ID);
  return sp ? sp->path : none;
}

NodeTD* PlatformTD::GetNearestNode(Vec3 point) const { return PathFinder::GetNearestNode(point, nodeGraph.get(), 1); }

void PlatformTD::GenerateNode(float heightOffset) {
  if (nodeGraph) {
    // The old grid goes away: nothing may keep searching it or pointing into it.
    PathFinder::ForgetGraph(nodeGraph.get());
    nextBuildNode = nullptr;
  }
  nodeGraph.emplace(NodeGenerator::GenerateNode(this, heightOffset));
  ++version_;
  // Towers standing here keep blocking their cells, and point into the new grid.
  for (UnitTower* t : FindObjectsOfType<UnitTower>()) {
    if (t->occupiedPlatform.get() != this || !t->occupiedNode) continue;
    NodeTD* n = nodeGraph->GetNearestNode(t->gameObject().position(), 0);
    if (n) n->walkable = false;
    t->occupiedNode = n;
  }
  for (const auto& sp : subPathList) {
    if (!sp->startN && !sp->endN) continue;  // not set up yet
    sp->startN = sp->connectStart ? GetNearestNode(sp->connectStart.position()) : nullptr;
    sp->endN = sp->connectEnd ? GetNearestNode(sp->connectEnd.position()) : nullptr;
    sp->SearchNewPath(nodeGraph.get());
  }
}

bool PlatformTD::CheckForBlock(Vec3 pos) { return BlockCheck(pos, false); }

bool PlatformTD::WouldBlock(Vec3 pos) { return BlockCheck(pos, true); }

bool PlatformTD::BlockCheck(Vec3 pos, bool lookOnly) {
  NodeGraph* graph = nodeGraph.get();
  if (!walkable || !graph) return false;
  // Finish a route search left paused on this grid first, so the routes tested below are the
  // ones that the build will switch. Only looking, the routes of now serve.
  if (!lookOnly) PathFinder::FinishPausedSearch(graph);
  std::optional<KeepSearchState> keep;  // made before the first search that only looks
  NodeTD* n = GetNearestNode(pos);
  if (!n) return true;  // no walkable cell left at all
  const float half = 0.5f * gridSize_;
  for (const auto& sp : subPathList) {
    // Measured across the ground: the cell centre lies at the platform's height and the node on
    // its top surface, and a thick platform must not let a tower onto an entry or exit cell.
    if ((sp->startN && GetHorizontalDistance(pos, sp->startN->pos) < half) ||
        (sp->endN && GetHorizontalDistance(pos, sp->endN->pos) < half))
      return true;
    if (!sp->IsNodeInPath(n)) continue;
    if (lookOnly) {
      if (!keep) keep.emplace(graph);
      if (!sp->startN || !sp->endN ||
          ForceSearch(*graph, sp->startN->ID, sp->endN->ID, n->ID, _PathSmoothing::Off).empty())
        return true;
      continue;
    }
    sp->altPath = PathFinder::ForceSearch(sp->startN, sp->endN, n, graph, -1);
    if (sp->altPath.empty()) return true;
  }
  if (!lookOnly) {
    nextBuildNode = n;
    checkStamp_ = version_;
  }
  return false;
}

void PlatformTD::BuildTower(Vec3 pos, UnitTower* tower) {
  if (!walkable || !nodeGraph || !tower || tower->type == UnitTower::_TowerType::Mine) return;
  NodeTD* n = GetNearestNode(pos);
  if (!n) return;
  // The routes computed by the block check are used only if nothing changed since.
  bool checked = n == nextBuildNode && checkStamp_ == version_;
  n->walkable = false;
  ++version_;
  tower->SetPlatform(this, n);
  for (const auto& sp : subPathList) {
    if (!sp->IsNodeInPath(n)) continue;
    if (checked && !sp->altPath.empty()) sp->SwitchToSubPath();
    else sp->SearchNewPath(nodeGraph.get());
  }
}

void PlatformTD::UnbuildTower(NodeTD* node) {
  if (!node || !nodeGraph) return;
  node->walkable = true;
  ++version_;
  for (const auto& sp : subPathList) sp->SearchNewPath(nodeGraph.get());
}

}  // namespace orvan
