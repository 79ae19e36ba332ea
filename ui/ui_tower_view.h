// The tower view: the selected tower's name, level, stats, description, range and target
// priority; its sell and two upgrade buttons with cost read-outs, the scan-direction slider of
// directional towers, the priority switch and the button that takes the tower over in
// first-person mode. Also the bars that follow towers under construction.
#pragma once

#include <vector>

#include "ui/ui_object.h"

namespace orvan {

class UnitTower;

class UITowerView : public Component {
  ORV_COMPONENT(UITowerView, Component)
  SceneObject towerPanelObj;
  Ref<Text> lbTowerName, lbTowerLevel, lbTowerDesp1, lbTowerDesp2;
  Ref<Text> lbRange, lbPriority;
  SceneObject butUpgradeObj1, butUpgradeObj2, butSellObj, butFPSObj, butPriorityObj;
  SceneObject directionControlObj;
  Ref<plat::Slider> sliderDrection;
  SceneObject rscPanelObj;
  SceneObject rscItemObj;  // the layout's first cost item

  SceneObject thisObj;
  Ref<WidgetGroup> canvasGroup;
  int currentState = 0;
  int currentUpgradeIndex = 0;
  Ref<UnitTower> currentTower;
  float towerPanelPosX = 0;
  UIButton butSell, butUpgrade1, butUpgrade2;
  Ref<WidgetGroup> butUpgrade1Canvas, butUpgrade2Canvas;
  std::vector<UIObject> rscItemList;
  bool towerInConstruction = false;
  static inline Ref<UITowerView> instance;
  static UITowerView* GetInstance() { return instance.get(); }

  static bool IsOn();
  static void Show(UnitTower* tower);
  static void Hide();
  void _Show(UnitTower* tower);
  void _Hide();

  void OnSellButton();
  void OnHoverSellButton();
  void OnExitSellButton();
  void OnUpgradeButton(int index);
  void OnHoverUpgradeButton(int index);
  void OnExitUpgradeButton();
  void OnFPSButton();
  void OnDirectionSlider();
  void OnPriorityButton();
  void OnRemoveTower(UnitTower* tower);
  void UpdateDisplay();
  void UpdateUpgradeButton();
  void UpdateResourcePanel(const RscValues& costList);
  void ClearState();
  void SetCurrentStateToTwo(int index);

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Routine DelayHide();
  bool ok_ = true;
  RoutineId delayHide_;
};

// Progress bars over towers under construction or upgrade; the layout gives the first bar.
class UIBuildingOverlay : public Component {
  ORV_COMPONENT(UIBuildingOverlay, Component)
  SceneObject barTemplate;
  std::vector<Ref<plat::Slider>> buildingBarList;
  static inline Ref<UIBuildingOverlay> instance;
  static UIBuildingOverlay* GetInstance() { return instance.get(); }
  void OnShowBar(UnitTower* tower);
  int GetUnusedBuildingBarIndex();
  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  Routine BuildingBarRoutine(Ref<UnitTower> tower);
  bool ok_ = true;
};

}  // namespace orvan
