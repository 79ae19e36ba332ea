// What the player sees while placing towers: the hover marker on the cell under the pointer,
// the build-cell marker (green where a tower can go, red where not) and the range of the
// selected tower as a circle or, for directional towers, a cone.
#pragma once

#include "core/common.h"

namespace orvan {

class BuildInfo;
class UnitTower;

class IndicatorControl : public Component {
  ORV_COMPONENT(IndicatorControl, Component)
  // Templates set in the level.
  SceneObject indicatorSelected;
  SceneObject indicatorCursor;
  SceneObject rangeIndicator;
  SceneObject rangeIndicatorCone;

  SceneObject indicatorSelectedObj;
  SceneObject indicatorCursorObj;
  SceneObject indicatorSelectedRenderer;  // the build-cell marker's first child, which is coloured
  Ref<UnitTower> currentTower;
  SceneObject rangeIndicatorObj;
  SceneObject rangeIndicatorConeObj;
  bool inDragNDropPhase = false;

  static inline Ref<IndicatorControl> instance;

  void DescribeFields(FieldVisitor& v) override;
  void OnEnable() override;
  void Update() override;

  // Level set-up (game control), after the build manager's.
  void Init();

  static void SetIndicatorCursor(Vec3 pos, Quat rot);
  static void ClearIndicatorCursor();
  static void SetBuildTileIndicator(const BuildInfo& info);
  static void ClearBuildTileIndicator();
  static void SetDragNDropPhase(bool flag);
  static void ShowTowerRangeIndicator(UnitTower* tower);
  static void ClearRangeIndicator();
  static void TowerScanAngleChanged(UnitTower* tower);
  static void TowerRemoved(UnitTower* tower);

 private:
  bool fpsMode_ = false;
  bool selectingAbilityTarget_ = false;
};

}  // namespace orvan
