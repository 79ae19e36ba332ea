// Tower placement: which towers the level offers, the platforms and their grid, turning a
// screen position into a cell with a status, and building there after the cost is paid. Two
// ways of building: tap a cell then pick a tower, or drag a tower from its button.
#pragma once

#include <string>
#include <vector>

#include "core/common.h"

namespace orvan {

class PlatformTD;
class UnitTower;

enum class _TileStatus : int {
  NoPlatform = 0,      // no platform under the pointer, or the cell is occupied
  Available = 1,
  Unavailable = 2,     // the tower asked for may not be built on this platform
  Blocked = 3,         // a tower here would cut a creep route
  NotInBuildPhase = 4  // building is off while creeps are on the field
};

class BuildInfo {
 public:
  _TileStatus status = _TileStatus::Available;
  Vec3 position;  // snapped cell centre
  Ref<PlatformTD> platform;
  // For a check made without a particular tower: indices into the build manager's towerList.
  std::vector<int> availableTowerIDList;
};

class BuildManager : public Component {
  ORV_COMPONENT(BuildManager, Component)
  enum class _BuildMode : int { PointNBuild = 0, DragNDrop = 1 };
  using _TileStatus = orvan::_TileStatus;

  _BuildMode buildMode = _BuildMode::PointNBuild;
  float gridSize = 1.5f;
  bool disableBuildWhenInPlay = false;
  bool autoAdjustTextureToGrid = true;
  std::vector<Ref<PlatformTD>> buildPlatforms;
  std::vector<int> unavailableTowerIDList;
  std::vector<int> availableTowerIDList;
  std::vector<Ref<UnitTower>> towerList;
  int towerCount = 0;
  LayerSet maskPlatform;
  LayerSet maskAll;
  LayerSet maskIndicator;
  std::vector<Ref<UnitTower>> sampleTowerList;
  int currentSampleID = -1;

  static inline Ref<BuildManager> instance;

  void DescribeFields(FieldVisitor& v) override;
  void Start() override;

  // Level set-up (game control): tower list, then every platform's grid and first searches.
  void Init();

  static bool UseDragNDrop();
  static float GetGridSize();
  static int GetTowerCount();
  static BuildManager* GetInstance();
  static std::vector<Ref<UnitTower>> GetTowerList();
  static int GetTowerListCount();
  static UnitTower* GetTowerTemplate(int ID);
  static UnitTower* GetSampleTower(int ID);
  static UnitTower* GetSampleTower(const UnitTower* tower);
  static void AddNewTower(UnitTower* newTower);

  // `pointer` is a screen position; `towerID` a catalogue id, or -1 for any tower.
  static BuildInfo CheckBuildPoint(Vec3 pointer, int towerID = -1);
  // The same answer for showing only (the cursor over the grid each frame): its block check
  // leaves the grid's search state, a paused route search and the stored detours as they were,
  // so a game with a cursor plays as one without.
  static BuildInfo LookAtBuildPoint(Vec3 pointer, int towerID = -1);
  static Vec3 GetTilePos(const PlatformTD* platform, Vec3 hitPos);
  // "" on success, else the message to show.
  static std::string BuildTower(int ID, const BuildInfo* bInfo, int pointerID = -1);
  static std::string _BuildTower(UnitTower* tower, const BuildInfo* bInfo);
  static std::string StartDragNDrop(int ID, int pointerID = -1);
  static bool InDragNDrop();
  static void ExitDragNDrop();
  static void ShowSampleTower(int ID, const BuildInfo* buildInfo);
  static void ClearSampleTower();
  static void SetTileIndicator(Vec3 cursor);

  // A tower being placed: the sample shown at a build point (a tap, then a button) or dragged
  // under the pointer, with the last check of the cell it stands on.
  struct Placement {
    Ref<UnitTower> sample;
    BuildInfo info;
  };
  // The placement in progress, or null.
  static const Placement* CurrentPlacement();
  // The drag routine reports each frame's cell; a null sample ends the placement.
  static void SetDragPlacement(UnitTower* sample, const BuildInfo& info);
  // "" when `tower` would be built at the checked cell now, else the message building there
  // shows. It only looks: nothing is spent or built.
  static std::string PlacementRefusal(const UnitTower* tower, const BuildInfo& info);
  // The creeps' routes with `tower` standing at the checked cell, one polyline per path (in the
  // order of FindObjectsOfType<PathTD>), the platform crossings it touches searched anew. False
  // when it would cut a route (those routes are then the current ones). Nothing in the game
  // changes: the grid keeps its search state (scores included), and a route search paused on
  // it stays paused, so a game with previews plays as one without.
  static bool RoutesWithTowerAt(const UnitTower* tower, const BuildInfo& info, std::vector<std::vector<Vec3>>& routes);
  static void PreBuildTower(UnitTower* tower);
  static UnitTower* CreateSampleTower(UnitTower* tmpl);

 private:
  void SetupLayerMasks();
  static BuildInfo CheckBuildPoint(Vec3 pointer, int towerID, bool lookOnly);
  Placement placement_;
  bool placing_ = false;
  PlatformTD* PlatformOf(SceneObject hitObject) const;
};

}  // namespace orvan

ORV_ENUM_NAMES(orvan::BuildManager::_BuildMode, ({"PointNBuild", "DragNDrop"}), ({0, 1}));
ORV_ENUM_NAMES(orvan::_TileStatus, ({"NoPlatform", "Available", "Unavailable", "Blocked", "NotInBuildPhase"}),
               ({0, 1, 2, 3, 4}));
