#include "units/unit_tower.h"

#include "paths/platform_td.h"

namespace orvan {
ORV_REGISTER_COMPONENT(UnitTower);

void UnitTower::DescribeFields(FieldVisitor& v) {
  Unit::DescribeFields(v);
  ORV_FIELD(type);
  ORV_FIELD(targetMode);
  ORV_FIELD(disableInBuildManager);
  ORV_FIELD(canBeSold);
  ORV_FIELD(disableFPS);
  ORV_FIELD(FPSWeaponID);
  ORV_FIELD(nextLevelTowerList);
  ORV_FIELD(prevLevelTower);
  ORV_FIELD(value);
  ORV_FIELD(hideWhenBuilding);
  ORV_FIELD(buildingEffect);
  ORV_FIELD(destroyBuildingEffect);
  ORV_FIELD(destroyBuildingDuration);
  ORV_FIELD(builtEffect);
  ORV_FIELD(destroyBuiltEffect);
  ORV_FIELD(destroyBuiltDuration);
  ORV_FIELD(level);
}
void UnitTower::Awake() {}
void UnitTower::Start() {}
void UnitTower::Update() {}
void UnitTower::IterateTargetPriority(int) {}
void UnitTower::ChangeScanAngle(int) {}
void UnitTower::Destroyed(float) {}
bool UnitTower::IsInConstruction() const { return construction != _Construction::None; }
void UnitTower::InitTower(int) {}
void UnitTower::SetPlatform(PlatformTD* platform, NodeTD* node) {
  occupiedPlatform = platform;
  occupiedNode = node;
}
void UnitTower::Build(bool) {}
void UnitTower::Sell() {
  if (canBeSold) UnBuild();
}
void UnitTower::UnBuild() {}
std::string UnitTower::Upgrade(int) { return "Tower is at maximum level!"; }
std::string UnitTower::UpgradeToNextStat() { return ""; }
std::string UnitTower::UpgradeToNextTower(int) { return ""; }
int UnitTower::ReadyToBeUpgrade() const { return 0; }
RscValues UnitTower::GetCost(int) { return {}; }
RscValues UnitTower::GetValue() const { return {}; }
void UnitTower::AddValue(const RscValues& list) {
  for (size_t i = 0; i < value.size() && i < list.size(); ++i) value[i] += list[i];
}
float UnitTower::GetBuildProgress() const { return construction == _Construction::None ? 0 : buildProgress; }
void UnitTower::SetAsSampleTower(UnitTower* tower) {
  isSampleTower = true;
  srcTower = tower;
}
Routine UnitTower::DragNDropRoutine(int) { co_return; }
void UnitTower::RemoveFromGame() {}
std::string UnitTower::GetDespStats() { return ""; }
Routine UnitTower::ConstructionRoutine(bool, float, bool) { co_return; }
Routine UnitTower::AOERoutine() { co_return; }
Routine UnitTower::ResourceRoutine() { co_return; }
Routine UnitTower::MineRoutine() { co_return; }
void UnitTower::SetChildRenderers(bool) {}
void UnitTower::PlaceEffect(SceneObject, bool, float) {}

}  // namespace orvan
