#include "paths/build_manager.h"

#include "paths/platform_td.h"
#include "units/unit_tower.h"

namespace orvan {
ORV_REGISTER_COMPONENT(BuildManager);

void BuildManager::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(buildMode);
  ORV_FIELD(gridSize);
  ORV_FIELD(disableBuildWhenInPlay);
  ORV_FIELD(autoAdjustTextureToGrid);
  ORV_FIELD(unavailableTowerIDList);
}
void BuildManager::Start() {}
void BuildManager::Init() { instance = this; }
bool BuildManager::UseDragNDrop() { return instance && instance->buildMode == _BuildMode::DragNDrop; }
float BuildManager::GetGridSize() { return instance ? instance->gridSize : 1.5f; }
int BuildManager::GetTowerCount() { return instance ? instance->towerCount : 0; }
BuildManager* BuildManager::GetInstance() { return instance.get(); }
std::vector<Ref<UnitTower>> BuildManager::GetTowerList() { return instance ? instance->towerList : std::vector<Ref<UnitTower>>{}; }
int BuildManager::GetTowerListCount() { return instance ? static_cast<int>(instance->towerList.size()) : 0; }
UnitTower* BuildManager::GetTowerTemplate(int) { return nullptr; }
UnitTower* BuildManager::GetSampleTower(int) { return nullptr; }
UnitTower* BuildManager::GetSampleTower(const UnitTower*) { return nullptr; }
void BuildManager::AddNewTower(UnitTower*) {}
BuildInfo BuildManager::CheckBuildPoint(Vec3, int) { return BuildInfo{_TileStatus::NoPlatform, {}, {}, {}}; }
Vec3 BuildManager::GetTilePos(const PlatformTD*, Vec3 hitPos) { return hitPos; }
std::string BuildManager::BuildTower(int, const BuildInfo*, int) { return "Invalid build position"; }
std::string BuildManager::_BuildTower(UnitTower*, const BuildInfo*) { return "Invalid build position"; }
std::string BuildManager::StartDragNDrop(int, int) { return "Invalid build position"; }
bool BuildManager::InDragNDrop() { return UseDragNDrop() && UnitTower::InDragNDrop(); }
void BuildManager::ExitDragNDrop() { UnitTower::ExitDragNDrop(); }
void BuildManager::ShowSampleTower(int, const BuildInfo*) {}
void BuildManager::ClearSampleTower() {}
void BuildManager::SetTileIndicator(Vec3) {}
void BuildManager::PreBuildTower(UnitTower*) {}
UnitTower* BuildManager::CreateSampleTower(UnitTower*) { return nullptr; }
void BuildManager::SetupLayerMasks() {}
PlatformTD* BuildManager::PlatformOf(SceneObject) const { return nullptr; }

}  // namespace orvan
