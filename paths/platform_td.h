// A build platform: a flat rectangle of square cells on which towers stand. A platform that a
// creep path crosses is walkable and carries a node grid; towers built on it become maze walls
// and re-route the crossings, and a placement that would cut a crossing is refused.
#pragma once

#include <memory>
#include <vector>

#include "core/common.h"
#include "paths/node_graph.h"
#include "platform/uncopied.h"
#include "paths/sub_path.h"

namespace orvan {

class PathTD;
class UnitTower;

// The crossings of one platform. Entries keep their address for the platform's lifetime (the
// path finder and the creeps hold them while searches run). A copied platform starts empty.
class SubPathList {
 public:
  SubPathList() = default;
  SubPathList(const SubPathList&) {}
  SubPathList& operator=(const SubPathList&) { return *this; }
  SubPathList(SubPathList&&) noexcept = default;
  SubPathList& operator=(SubPathList&&) noexcept = default;

  int Count() const { return static_cast<int>(items_.size()); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  SubPath* operator[](size_t i) const { return items_[i].get(); }
  SubPath* Add() {
    items_.push_back(std::make_unique<SubPath>());
    return items_.back().get();
  }
  void clear() { items_.clear(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::unique_ptr<SubPath>> items_;
};

class PlatformTD : public Component {
  ORV_COMPONENT(PlatformTD, Component)
  PlatformTD() = default;
  PlatformTD(const PlatformTD&) = default;
  ~PlatformTD() override;

  Vec2 size;  // cells along local x and local z
  std::vector<int> unavailableTowerIDList;
  std::vector<int> availableTowerIDList;
  SubPathList subPathList;
  bool walkable = false;
  SceneObject thisObj;
  SceneObject thisT;
  NodeTD* nextBuildNode = nullptr;
  Uncopied<NodeGraph> nodeGraph;
  bool GizmoShowNodes = true;

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  void Init(float gridSize, bool autoAdjustTextureToGrid, const std::vector<Ref<UnitTower>>& towerList);
  void Format(float gridSize, bool autoAdjustTextureToGrid);
  void VerifyTowers(const std::vector<Ref<UnitTower>>& towerList);

  int AddSubPath(PathTD* pathInstance, int wpID, SceneObject startP, SceneObject endP);
  SubPath* GetSubPath(int ID) const;
  // The live route of a crossing (do not modify; valid until its route next changes); an empty
  // list for an unknown id.
  const std::vector<Vec3>& GetSubPathPath(int ID) const;

  // True when a tower at `pos` (a snapped cell centre) would cut a crossing or stand on its
  // entry or exit cell.
  bool CheckForBlock(Vec3 pos);
  // The same answer, for showing only (a cursor over the grid): a route search paused on the
  // grid stays paused, the grid keeps its search state and the stored detours stay as they were.
  bool WouldBlock(Vec3 pos);
  void BuildTower(Vec3 pos, UnitTower* tower);
  void UnbuildTower(NodeTD* node);

  void SetWalkable(bool flag) { walkable = flag; }
  bool IsWalkable() const { return walkable; }
  // Null for a platform that carries no grid.
  NodeGraph* GetNodeGraph() const { return nodeGraph.get(); }
  NodeTD* GetNearestNode(Vec3 point) const;
  void GenerateNode(float heightOffset = 0);

 private:
  float gridSize_ = 1.5f;
  uint64_t checkStamp_ = 0;  // graph version at the last successful block check
  bool BlockCheck(Vec3 pos, bool lookOnly);
  uint64_t version_ = 1;     // bumped when a node's walkability or a crossing's route changes
  friend class SubPath;
};

}  // namespace orvan
