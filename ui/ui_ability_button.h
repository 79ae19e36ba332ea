// The ability bar: one button per ability with its cooldown drawn as a radial fill and its
// energy cost, the energy bar, and the tooltip of the ability under the pointer.
#pragma once

#include <vector>

#include "ui/ui_object.h"

namespace orvan {

class UIAbilityButton : public Component {
  ORV_COMPONENT(UIAbilityButton, Component)
  SceneObject buttonTemplate;
  Ref<Image> energyBar;
  Ref<Text> lbEnergy;
  SceneObject tooltipObj;
  Ref<Text> lbTooltipName, lbTooltipDesp;
  std::vector<UIButton> buttonList;
  static inline Ref<UIAbilityButton> instance;

  static void Show();
  static void Hide();
  void OnAbilityButton(SceneObject butObj, int pointerID);
  void OnHoverButton(SceneObject butObj);
  void OnExitButton(SceneObject butObj);
  void OnNewAbility();
  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  int IndexOf(SceneObject butObj) const;
  bool ok_ = true;
};

}  // namespace orvan
