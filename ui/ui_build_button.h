// The build buttons: one per buildable tower, offered at a tapped build point (or as a bar in
// drag-and-drop mode), with a tooltip of name, description and cost, a preview of the tower at
// the build point (with the route the creeps would take around it), an optional ring layout
// around the build point, and the two-tap confirmation of touch mode.
#pragma once

#include <optional>
#include <vector>

#include "paths/build_manager.h"
#include "ui/ui_object.h"

namespace orvan {

class UIBuildButton : public Component {
  ORV_COMPONENT(UIBuildButton, Component)
  Ref<plat::LayoutGroup> layoutGroup;
  SceneObject buttonTemplate;  // the layout's first button
  SceneObject butCancelObj;
  SceneObject tooltipObj;
  Ref<Text> lbTooltipName;
  Ref<Text> lbTooltipDesp;
  SceneObject tooltipRscItem;  // the layout's first cost item
  SceneObject buttonPanel;     // the element that holds the buttons

  std::vector<UIButton> buttonList;
  std::vector<UIButton> activeButtonList;
  Ref<WidgetGroup> butCancelCanvasG;
  Ref<WidgetGroup> tooltipCanvasG;
  std::vector<UIObject> tooltipRscItemList;
  std::optional<BuildInfo> buildInfo;
  SceneObject thisObj;
  Ref<WidgetGroup> canvasGroup;
  int currentButtonID = -1;
  SceneObject piePosDummyT;
  static inline Ref<UIBuildButton> instance;
  static UIBuildButton* GetInstance() { return instance.get(); }

  static void Show(const BuildInfo& bInfo);
  static void Hide();
  static bool IsOn();
  void _Show(const BuildInfo& bInfo);
  void _Hide();

  void OnTowerButton(SceneObject butObj, int pointerID);
  void OnHoverButton(SceneObject butObj);
  void OnExitButton(SceneObject butObj);
  void OnCancelBuildButton();
  void OnNewBuildableTower(UnitTower* tower);
  void OnDragNDrop(bool flag);
  int GetButtonID(SceneObject butObj) const;
  void ShowTooltip(UnitTower* tower);
  void HideTooltip();
  void ClearTouchModeButton();
  void UpdateActiveBuildButtonList();
  void UpdateCosts();
  // Lays the buttons out for the current settings (drag and drop or a tapped build point; bar
  // or ring), dropping whatever was being placed. Run at the start and when the player changes
  // a setting.
  void ApplySettings();
  static std::vector<Vec3> GetPieMenuPos(int num, Vec3 screenPos, float cutoff, float size);

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Routine DelayHide();
  void AddButton(UnitTower* tower, int index);
  bool ok_ = true;
  bool started_ = false;
  bool shown_ = false;
  std::pair<Vec2, Vec2> templateAnchors_{{0.5f, 0.5f}, {0.5f, 0.5f}};
  Vec3 tooltipPos_;
  RoutineId delayHide_;
};

}  // namespace orvan
