// The player's tower: six kinds (turret, area pulse, support, resource, mine, blocker), timed
// construction and deconstruction, upgrades along its own stat levels and then into other
// towers, the price paid so far (the refund base), selling, and the hidden sample copies that
// the build interface shows and drags around.
#pragma once

#include <string>
#include <vector>

#include "units/unit.h"

namespace orvan {

class NodeTD;
class PlatformTD;

class UnitTower : public Unit {
  ORV_COMPONENT(UnitTower, Unit)
  enum class _TowerType : int { Turret = 0, AOE = 1, Support = 2, Resource = 3, Mine = 4, Block = 5 };
  enum class _TargetMode : int { Hybrid = 0, Air = 1, Ground = 2 };
  enum class _Construction : int { None = 0, Constructing = 1, Deconstructing = 2 };

  _TowerType type = _TowerType::Turret;
  _TargetMode targetMode = _TargetMode::Hybrid;
  bool disableInBuildManager = false;
  bool canBeSold = true;
  bool disableFPS = false;
  int FPSWeaponID = -1;
  std::vector<Ref<UnitTower>> nextLevelTowerList;
  Ref<UnitTower> prevLevelTower;
  RscValues value;  // list price paid so far: the refund base
  bool hideWhenBuilding = false;
  SceneObject buildingEffect;
  bool destroyBuildingEffect = true;
  float destroyBuildingDuration = 1.5f;
  SceneObject builtEffect;
  bool destroyBuiltEffect = true;
  float destroyBuiltDuration = 1.5f;

  _Construction construction = _Construction::None;
  Ref<PlatformTD> occupiedPlatform;
  NodeTD* occupiedNode = nullptr;  // a node of occupiedPlatform's grid
  float buildProgress = 0;
  bool isSampleTower = false;
  Ref<UnitTower> srcTower;
  static inline bool inDragNDropRoutine = false;
  int level = 1;

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void Start() override {}

  // Unit operations this tower changes.
  void IterateTargetPriority(int i) override;
  void ChangeScanAngle(int angle) override;
  void Destroyed(float delay = 0) override;
  bool IsInConstruction() override { return construction != _Construction::None; }

  void InitTower(int ID);
  void SetPlatform(PlatformTD* platform, NodeTD* node);
  void Build(bool isUpgrade = false);
  void Sell();
  void UnBuild();
  std::string Upgrade(int ID = 0);
  std::string UpgradeToNextStat();
  std::string UpgradeToNextTower(int ID = 0);
  int ReadyToBeUpgrade() const;

  RscValues GetCost(int ID = 0);
  RscValues GetValue() const;
  void AddValue(const RscValues& list);
  int GetLevel() const { return level; }
  void SetLevel(int lvl) { level = lvl; }
  float GetBuildProgress() const;

  bool IsSampleTower() const { return isSampleTower; }
  void SetAsSampleTower(UnitTower* tower);
  Routine DragNDropRoutine(int pointerID);
  static bool InDragNDrop() { return inDragNDropRoutine; }
  static void ExitDragNDrop() { inDragNDropRoutine = false; }

  void RemoveFromGame();
  std::string GetDespStats();

 private:
  Routine ConstructionRoutine(bool isUpgrade, float duration, bool reverse);
  Routine AOERoutine();
  Routine ResourceRoutine();
  Routine MineRoutine();
  void SetChildRenderers(bool on);
  void PlaceEffect(SceneObject effect, bool destroyAfter, float duration);
};

}  // namespace orvan

ORV_ENUM_NAMES(orvan::UnitTower::_TowerType, ({"Turret", "AOE", "Support", "Resource", "Mine", "Block"}),
               ({0, 1, 2, 3, 4, 5}));
ORV_ENUM_NAMES(orvan::UnitTower::_TargetMode, ({"Hybrid", "Air", "Ground"}), ({0, 1, 2}));
ORV_ENUM_NAMES(orvan::UnitTower::_Construction, ({"None", "Constructing", "Deconstructing"}), ({0, 1, 2}));
