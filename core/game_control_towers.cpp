// The level controller's tower selection: picking a tower under the pointer and showing or
// hiding its range.
#include "core/game_control.h"
#include "core/orvan.h"
#include "paths/indicator_control.h"
#include "platform/colliders.h"
#include "units/unit_tower.h"

namespace orvan {

UnitTower* GameControl::Select(Vec3 pointer) {
  Camera* cam = Camera::main();
  if (!cam) return nullptr;
  Ray ray = cam->ScreenPointToRay({pointer.x, pointer.y, 0});
  RaycastHit hit;
  if (!Physics::Raycast(ray, hit, Physics::kInfinity, LayerSet::Of(Orvan::GetLayerTower()))) return nullptr;
  return hit.gameObject().GetComponent<UnitTower>();
}

void GameControl::SelectTower(UnitTower* tower) {
  if (!tower) IndicatorControl::ClearRangeIndicator();
  else IndicatorControl::ShowTowerRangeIndicator(tower);
}

void GameControl::TowerScanAngleChanged(UnitTower* tower) { IndicatorControl::TowerScanAngleChanged(tower); }

}  // namespace orvan
