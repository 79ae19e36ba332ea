#include "paths/indicator_control.h"

#include "paths/build_manager.h"
#include "units/unit_tower.h"

namespace orvan {
ORV_REGISTER_COMPONENT(IndicatorControl);

void IndicatorControl::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(indicatorSelected);
  ORV_FIELD(indicatorCursor);
  ORV_FIELD(rangeIndicator);
  ORV_FIELD(rangeIndicatorCone);
}
void IndicatorControl::OnEnable() {}
void IndicatorControl::OnDisable() {}
void IndicatorControl::Update() {}
void IndicatorControl::Init() { instance = this; }
void IndicatorControl::SetIndicatorCursor(Vec3, Quat) {}
void IndicatorControl::ClearIndicatorCursor() {}
void IndicatorControl::SetBuildTileIndicator(const BuildInfo&) {}
void IndicatorControl::ClearBuildTileIndicator() {}
void IndicatorControl::SetDragNDropPhase(bool) {}
void IndicatorControl::ShowTowerRangeIndicator(UnitTower*) {}
void IndicatorControl::ClearRangeIndicator() {}
void IndicatorControl::TowerScanAngleChanged(UnitTower*) {}
void IndicatorControl::TowerRemoved(UnitTower*) {}

}  // namespace orvan
