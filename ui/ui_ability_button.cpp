/*
 * Keeps a row of buttons parallel to the ability manager's list: button i stands for ability i.
 * OnNewAbility adds the missing buttons at the start and whenever a new ability is announced, the
 * pointer handlers find the ability again through IndexOf, and Update redraws cooldowns and energy
 * from the manager. Show and Hide reach the bar through the static instance.
 */
#include "ui/ui_ability_button.h"

#include <fmt/format.h>

#include "core/orvan.h"
#include "progression/ability_manager.h"
#include "ui/ui_screens.h"

namespace orvan {

ORV_REGISTER_COMPONENT(UIAbilityButton);

void UIAbilityButton::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(buttonTemplate);
  ORV_FIELD(energyBar);
  ORV_FIELD(lbEnergy);
  ORV_FIELD(tooltipObj);
  ORV_FIELD(lbTooltipName);
  ORV_FIELD(lbTooltipDesp);
}

void UIAbilityButton::Awake() {
  ok_ = UI::CheckParts(*this, {{"buttonTemplate", bool(buttonTemplate)}, {"energyBar", bool(energyBar)}});
  // An incomplete bar does not become the instance, so Show and Hide leave it alone.
  if (ok_) instance = this;
}
void UIAbilityButton::OnDestroy() {
  // Another bar may have become the instance since; it is cleared only if it is still this one.
  if (instance.get() == this) instance = nullptr;
}
void UIAbilityButton::OnEnable() {
  Listen(Orvan::onNewAbilityE, [this](Ability*) { OnNewAbility(); });
}

void UIAbilityButton::Start() {
  if (!ok_) return;
  if (!AbilityManager::IsOn()) {
    gameObject().SetActive(false);
    return;
  }
  OnNewAbility();
  if (tooltipObj) tooltipObj.SetActive(false);
}

// Counts on from the buttons that exist, so a repeated call adds no duplicates: with 2 buttons and
// 3 abilities only AbilityButton3 is made. Existing buttons are not refreshed, which relies on new
// abilities being put at the end of the list.
void UIAbilityButton::OnNewAbility() {
  auto& list = AbilityManager::GetAbilityList();
  for (size_t i = buttonList.size(); i < list.size(); ++i) {
    UIButton b = i == 0 ? UIButton(buttonTemplate) : UIButton::Clone(buttonTemplate, fmt::format("AbilityButton{}", i + 1));
    // An earlier call with an empty list may have switched the template off.
    b.SetActive(true);
    if (b.label) b.label->text = list[i].name;
    if (b.labelAlt) b.labelAlt->text = fmt::format("{:.0f}", list[i].GetCost());
    if (b.imgIcon) {
      b.imgIcon->sprite = list[i].icon;
      b.imgIcon->fillMethod = plat::FillMethod::Radial;
    }
    b.SetCallback([this](SceneObject o) { OnHoverButton(o); }, [this](SceneObject o) { OnExitButton(o); },
                  [this](SceneObject o, int id) { OnAbilityButton(o, id); }, nullptr);
    buttonList.push_back(b);
  }
  if (list.empty()) buttonTemplate.SetActive(false);
}

int UIAbilityButton::IndexOf(SceneObject butObj) const {
  for (size_t i = 0; i < buttonList.size(); ++i)
    if (buttonList[i].rootObj == butObj) return static_cast<int>(i);
  return -1;
}

void UIAbilityButton::OnAbilityButton(SceneObject butObj, int pointerID) {
  int i = IndexOf(butObj);
  if (i < 0) return;
  // An empty message means there is nothing to tell the player.
  std::string msg = AbilityManager::SelectAbility(i, pointerID);
  if (!msg.empty()) UIMessage::DisplayMessage(msg);
}

void UIAbilityButton::OnHoverButton(SceneObject butObj) {
  int i = IndexOf(butObj);
  auto& list = AbilityManager::GetAbilityList();
  if (i < 0 || i >= static_cast<int>(list.size()) || !tooltipObj) return;
  if (lbTooltipName) lbTooltipName->text = list[static_cast<size_t>(i)].name;
  if (lbTooltipDesp) lbTooltipDesp->text = list[static_cast<size_t>(i)].GetDesp();
  tooltipObj.SetActive(true);
}

void UIAbilityButton::OnExitButton(SceneObject) {
  if (tooltipObj) tooltipObj.SetActive(false);
}

void UIAbilityButton::Update() {
  if (!ok_) return;
  auto& list = AbilityManager::GetAbilityList();
  for (size_t i = 0; i < buttonList.size() && i < list.size(); ++i) {
    const Ability& a = list[i];
    // With currentCD 3 and a cooldown of 12 the fill is 1 - 0.25 = 0.75. A cooldown of zero shows
    // a full icon and avoids the division.
    float cd = a.GetCooldown();
    // The icon fills back clockwise as the cooldown runs out.
    if (buttonList[i].imgIcon) buttonList[i].imgIcon->fillAmount = cd > 0 ? 1 - std::clamp(a.currentCD / cd, 0.0f, 1.0f) : 1;
  }
  float full = AbilityManager::GetEnergyFull();
  energyBar->fillMethod = plat::FillMethod::Horizontal;
  // A full value of zero gives an empty bar instead of a division by zero.
  energyBar->fillAmount = full > 0 ? std::clamp(AbilityManager::GetEnergy() / full, 0.0f, 1.0f) : 0;
  if (lbEnergy) lbEnergy->text = fmt::format("{:.0f}/{:.0f}", AbilityManager::GetEnergy(), full);
}

void UIAbilityButton::Show() {
  // Showing depends on the manager, so a bar for abilities that are off stays hidden.
  if (instance) instance->gameObject().SetActive(AbilityManager::IsOn());
}
void UIAbilityButton::Hide() {
  if (instance) instance->gameObject().SetActive(false);
}

}  // namespace orvan
