/*
 * Runs the tower buttons in two modes. With drag and drop the bar stays on screen with its towers;
 * with point and build it is hidden until Show passes a build point, whose tower ids pick the
 * buttons, laid out as a bar or as a ring around the point. Button i stands for tower i of the
 * build manager, so a button's index serves as the tower id. Awake checks the parts, Start makes
 * the buttons, and ApplySettings sets up the mode and can run again to change it.
 */
#include "ui/ui_build_button.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/orvan.h"
#include "core/resource_manager.h"
#include "ui/ui_main_control.h"
#include "ui/ui_screens.h"
#include "units/unit_tower.h"

namespace orvan {

ORV_REGISTER_COMPONENT(UIBuildButton);

void UIBuildButton::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(layoutGroup);
  ORV_FIELD(buttonTemplate);
  ORV_FIELD(butCancelObj);
  ORV_FIELD(tooltipObj);
  ORV_FIELD(lbTooltipName);
  ORV_FIELD(lbTooltipDesp);
  ORV_FIELD(tooltipRscItem);
  ORV_FIELD(buttonPanel);
}

void UIBuildButton::Awake() {
  thisObj = gameObject();
  ok_ = UI::CheckParts(*this, {{"buttonTemplate", bool(buttonTemplate)}, {"tooltipObj", bool(tooltipObj)},
                               {"lbTooltipName", bool(lbTooltipName)}, {"lbTooltipDesp", bool(lbTooltipDesp)},
                               {"tooltipRscItem", bool(tooltipRscItem)}});
  if (!ok_) return;
  instance = this;
  // Both groups start transparent; ApplySettings decides later what is seen.
  canvasGroup = UI::GroupOf(thisObj);
  canvasGroup->alpha = 0;
  tooltipCanvasG = UI::GroupOf(tooltipObj);
  tooltipCanvasG->alpha = 0;
}
void UIBuildButton::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void UIBuildButton::OnEnable() {
  Listen(Orvan::onNewBuildableTowerE, [this](UnitTower* t) { OnNewBuildableTower(t); });
  Listen(Orvan::onDragNDropE, [this](bool f) { OnDragNDrop(f); });
}

// Index 0 takes the template itself and index 2 makes a clone named BuildButton3. The button is
// appended at the end, so index has to equal the current size of buttonList, or GetButtonID would
// lead to another tower.
void UIBuildButton::AddButton(UnitTower* tower, int index) {
  UIButton b = index == 0 ? UIButton(buttonTemplate) : UIButton::Clone(buttonTemplate, fmt::format("BuildButton{}", index + 1));
  if (tower) {
    if (b.imgIcon) b.imgIcon->sprite = tower->iconSprite;
    if (b.label) b.label->text = tower->unitName;
  }
  b.SetHighlight(false);
  auto down = [this](SceneObject o, int id) { OnTowerButton(o, id); };
  b.SetCallback([this](SceneObject o) { OnHoverButton(o); }, [this](SceneObject o) { OnExitButton(o); }, down, nullptr);
  buttonList.push_back(b);
}

void UIBuildButton::Start() {
  // Without a build manager the bar is switched off, and started_ stays false so that later calls
  // of ApplySettings do nothing.
  if (!ok_ || !BuildManager::GetInstance()) {
    if (ok_) thisObj.SetActive(false);
    return;
  }
  auto towers = BuildManager::GetTowerList();
  for (size_t i = 0; i < towers.size(); ++i) AddButton(towers[i].get(), static_cast<int>(i));
  if (towers.empty()) buttonTemplate.SetActive(false);
  // Saved before Update can change them for the ring; ApplySettings puts them back on the buttons.
  if (const Widget* w = buttonTemplate.GetComponent<Widget>()) templateAnchors_ = {w->anchorMin, w->anchorMax};
  // ApplySettings adds its offset to this saved position, so repeated calls do not push the
  // tooltip further each time.
  tooltipPos_ = tooltipObj.localPosition();
  const auto& rsc = ResourceManager::GetResourceList();
  // Runs at least once, so the template's item is in the list even without resources. With three
  // resources the first uses the template and the others the clones Rsc2 and Rsc3.
  for (size_t i = 0; i < std::max<size_t>(1, rsc.size()); ++i) {
    UIObject item = i == 0 ? UIObject(tooltipRscItem) : UIObject::Clone(tooltipRscItem, fmt::format("Rsc{}", i + 1));
    if (i < rsc.size() && item.imgRoot) item.imgRoot->sprite = rsc[i].icon;
    tooltipRscItemList.push_back(item);
  }
  if (butCancelObj) {
    butCancelCanvasG = butCancelObj.GetComponent<WidgetGroup>();
    if (!butCancelCanvasG) butCancelCanvasG = butCancelObj.AddComponent<WidgetGroup>();
    if (auto* b = butCancelObj.GetComponent<Button>()) Listen(b->onClick(), [this] { OnCancelBuildButton(); });
  }
  // Has to come before the call, since ApplySettings returns at once while this is false.
  started_ = true;
  ApplySettings();
}

void UIBuildButton::ApplySettings() {
  if (!ok_ || !started_) return;
  // What was on its way goes: a picked button, a preview, a tower being dragged.
  ClearTouchModeButton();
  if (BuildManager::InDragNDrop()) BuildManager::ExitDragNDrop();
  BuildManager::ClearSampleTower();
  buildInfo.reset();
  // A hide still waiting belongs to the old mode and must not act on the new one.
  if (delayHide_) StopRoutine(delayHide_);
  delayHide_ = {};
  const bool pointNBuild = !BuildManager::UseDragNDrop();
  // The pie setting has no effect with drag and drop.
  const bool pie = pointNBuild && UIMainControl::UsePieMenu();
  // The bar lays the buttons out; the ring places each itself (Update).
  if (layoutGroup) {
    layoutGroup->SetEnabled(!pie);
    // The bar's backing goes with it: the ring stands on the world.
    if (Image* backing = layoutGroup->GetComponent<Image>()) backing->SetEnabled(!pie);
  }
  // Undoes what Update did for the ring, which ties the buttons to the corner and gives them
  // positions there.
  for (const UIButton& b : buttonList) {
    if (Widget* w = b.rootObj.GetComponent<Widget>()) {
      w->anchorMin = templateAnchors_.first;
      w->anchorMax = templateAnchors_.second;
    }
    SceneObject(b.rootObj).SetLocalPosition({0, 0, 0});
  }
  tooltipObj.SetLocalPosition(tooltipPos_ + (pie ? Vec3{0, -60, 0} : Vec3{}));
  if (pointNBuild) {
    // Shown at a tapped build point.
    if (butCancelObj) butCancelObj.SetActive(false);
    canvasGroup->alpha = 0;
    // Moved far off as well as made transparent; _Show brings the panel back to zero.
    thisObj.SetLocalPosition({0, 99999, 0});
    shown_ = false;
  } else {
    // The bar stays, every tower on it, shown from the start.
    for (size_t i = 0; i < buttonList.size(); ++i) buttonList[i].SetActive(true);
    OnDragNDrop(false);
    thisObj.SetLocalPosition({0, 0, 0});
    canvasGroup->alpha = 1;
    shown_ = true;
  }
  HideTooltip();
  UpdateCosts();
}

void UIBuildButton::OnNewBuildableTower(UnitTower* tower) {
  if (!ok_ || !buttonTemplate) return;
  // The current size is the index of the button about to be added.
  AddButton(tower, static_cast<int>(buttonList.size()));
  UpdateCosts();
}

void UIBuildButton::UpdateCosts() {
  // What building costs now (perks lower it): the sample tower's price, as the build charges.
  for (size_t i = 0; i < buttonList.size(); ++i) {
    if (!buttonList[i].labelAlt) continue;
    // A missing sample or an empty cost leaves the label blank. Just the first resource's amount
    // fits on the button; the tooltip gives the others.
    UnitTower* s = BuildManager::GetSampleTower(static_cast<int>(i));
    RscValues cost = s ? s->GetCost(0) : RscValues{};
    buttonList[i].labelAlt->text = cost.empty() ? "" : fmt::format("{}", cost[0]);
  }
}

// The cancel button stays active and is hidden through its group. Raycasts go off with the alpha,
// so that the invisible button does not catch presses.
void UIBuildButton::OnDragNDrop(bool flag) {
  if (!butCancelCanvasG) return;
  butCancelObj.SetActive(true);
  butCancelCanvasG->alpha = flag ? 1 : 0;
  butCancelCanvasG->interactable = flag;
  butCancelCanvasG->blocksRaycasts = flag;
}

void UIBuildButton::Show(const BuildInfo& bInfo) {
  if (instance) instance->_Show(bInfo);
}
void UIBuildButton::Hide() {
  if (instance) instance->_Hide();
}
// Turns false as soon as a hide begins, while the panel is still fading.
bool UIBuildButton::IsOn() { return instance && instance->shown_; }

// Called through instance, which is set only after the parts check has passed, so the groups exist
// here.
void UIBuildButton::_Show(const BuildInfo& bInfo) {
  if (!BuildManager::UseDragNDrop()) {
    ClearTouchModeButton();
    buildInfo = bInfo;
    UpdateActiveBuildButtonList();
    // No tower fits this point; UpdateActiveBuildButtonList has already hidden the panel.
    if (activeButtonList.empty()) return;
  }
  UpdateCosts();
  // Without this stop, a quick hide, show and hide would let the first wait end during the second
  // fade and move the panel away too early.
  if (delayHide_) StopRoutine(delayHide_);
  delayHide_ = {};
  thisObj.SetLocalPosition({0, 0, 0});
  // Going straight from one build point to another does not restart the fade.
  if (!shown_) UIMainControl::FadeIn(canvasGroup, 0.25f);
  shown_ = true;
}

// Ids outside the list are skipped. With three buttons and the ids 2 and 0, buttons 0 and 2 are
// shown and 1 is hidden, while activeButtonList holds 2 before 0, the order in which the ring
// places them.
void UIBuildButton::UpdateActiveBuildButtonList() {
  activeButtonList.clear();
  std::vector<bool> on(buttonList.size(), false);
  if (buildInfo)
    for (int id : buildInfo->availableTowerIDList)
      if (id >= 0 && id < static_cast<int>(buttonList.size())) {
        on[static_cast<size_t>(id)] = true;
        activeButtonList.push_back(buttonList[static_cast<size_t>(id)]);
      }
  for (size_t i = 0; i < buttonList.size(); ++i) buttonList[i].SetActive(on[i]);
  if (activeButtonList.empty()) _Hide();
}

// The tooltip and the preview are cleared even if the panel is already hidden, but the fade and
// the wait start only from the shown state, so a second call does not start another DelayHide.
void UIBuildButton::_Hide() {
  if (!ok_) return;
  if (UIMainControl::InTouchMode()) ClearTouchModeButton();
  HideTooltip();
  if (!BuildManager::UseDragNDrop()) BuildManager::ClearSampleTower();
  if (!shown_) return;
  shown_ = false;
  UIMainControl::FadeOut(canvasGroup, 0.25f);
  delayHide_ = StartRoutine(DelayHide());
}

Routine UIBuildButton::DelayHide() {
  // As long as the fade in _Hide; a shorter wait would move the panel while it is still visible.
  // Change the two together.
  co_await Seconds(0.25f);
  if (!shown_) thisObj.SetLocalPosition({0, 99999, 0});
  delayHide_ = {};
}

// An object that is not in the list gives 0, which callers cannot tell from the first button. The
// handlers are set by AddButton, which also lists the button, so their lookups find a match.
int UIBuildButton::GetButtonID(SceneObject butObj) const {
  for (size_t i = 0; i < buttonList.size(); ++i)
    if (buttonList[i].rootObj == butObj) return static_cast<int>(i);
  return 0;
}

void UIBuildButton::OnHoverButton(SceneObject butObj) {
  if (UIMainControl::InTouchMode()) return;  // the first tap shows what hovering would
  int i = GetButtonID(butObj);
  ShowTooltip(BuildManager::GetSampleTower(i));
  // The preview needs a build point, which hovering has only in point and build.
  if (!BuildManager::UseDragNDrop() && buildInfo) BuildManager::ShowSampleTower(i, &*buildInfo);
}

void UIBuildButton::OnExitButton(SceneObject) {
  // On touch the tooltip and preview stay after the finger lifts, until ClearTouchModeButton
  // removes them.
  if (UIMainControl::InTouchMode()) return;
  HideTooltip();
  if (!BuildManager::UseDragNDrop()) BuildManager::ClearSampleTower();
}

void UIBuildButton::ShowTooltip(UnitTower* tower) {
  if (!tower) return;
  lbTooltipName->text = tower->unitName;
  lbTooltipDesp->text = tower->GetDespGeneral();
  RscValues cost = tower->GetCost(0);
  // Items beyond the end of the cost show 0: a cost of {50} with three items reads 50, 0, 0.
  for (size_t k = 0; k < tooltipRscItemList.size(); ++k)
    if (tooltipRscItemList[k].label) tooltipRscItemList[k].label->text = k < cost.size() ? fmt::format("{}", cost[k]) : "0";
  tooltipCanvasG->alpha = 1;
  tooltipObj.SetActive(true);
}

void UIBuildButton::HideTooltip() {
  // The group is set in Awake only when the parts are complete, so this also guards tooltipObj.
  if (!tooltipCanvasG) return;
  tooltipCanvasG->alpha = 0;
  tooltipObj.SetActive(false);
}

void UIBuildButton::ClearTouchModeButton() {
  // The range test also covers -1, which means that no button is picked.
  if (currentButtonID >= 0 && currentButtonID < static_cast<int>(buttonList.size()))
    buttonList[static_cast<size_t>(currentButtonID)].SetHighlight(false);
  currentButtonID = -1;
  HideTooltip();
  if (!BuildManager::UseDragNDrop()) BuildManager::ClearSampleTower();
}

// On touch with point and build the first tap picks and the second builds. Tapping button 1, then
// 2, then 2 again picks 1, moves the pick to 2 and builds tower 2. Otherwise a single press goes
// straight to BuildTower.
void UIBuildButton::OnTowerButton(SceneObject butObj, int pointerID) {
  int i = GetButtonID(butObj);
  const bool pointNBuild = !BuildManager::UseDragNDrop();
  if (UIMainControl::InTouchMode() && pointNBuild) {
    if (currentButtonID >= 0 && currentButtonID < static_cast<int>(buttonList.size()))
      buttonList[static_cast<size_t>(currentButtonID)].SetHighlight(false);
    if (currentButtonID != i) {
      currentButtonID = i;
      buttonList[static_cast<size_t>(i)].SetHighlight(true);
      ShowTooltip(BuildManager::GetSampleTower(i));
      if (buildInfo) BuildManager::ShowSampleTower(i, &*buildInfo);
      return;
    }
    ClearTouchModeButton();
  }
  // A message means the tower was not built: buildInfo is kept and the panel stays open for
  // another try. On touch the pick is already cleared, so that try takes two taps again.
  std::string msg = BuildManager::BuildTower(i, buildInfo ? &*buildInfo : nullptr, pointerID);
  if (!msg.empty()) {
    UIMessage::DisplayMessage(msg);
    return;
  }
  // With buildInfo empty Update stops placing the ring, which then fades where it stands.
  buildInfo.reset();
  if (pointNBuild) _Hide();
}

void UIBuildButton::OnCancelBuildButton() { BuildManager::ExitDragNDrop(); }

// Angles start straight down and run counter-clockwise, with the cutoff left open at the bottom.
// For num 4, cutoff 120 and size 50 the radius is 0.35 * 4 * 50 = 70 and the step is 240 / 3 = 80,
// giving 60, 140, 220 and 300 degrees; the first button lies about 61 right of the point and 35
// below it.
std::vector<Vec3> UIBuildButton::GetPieMenuPos(int num, Vec3 screenPos, float cutoff, float size) {
  std::vector<Vec3> out;
  if (num <= 0) return out;
  // One or two buttons get fixed offsets; cutoff and size do not matter for them.
  if (num == 1) return {screenPos + Vec3{0, 50, 0}};
  if (num <= 2) return {screenPos + Vec3{50, 10, 0}, screenPos + Vec3{-50, 10, 0}};
  float r = 0.35f * static_cast<float>(num) * size;
  // An open arc has a button at both ends, hence num - 1 gaps. A full circle has num gaps, or the
  // last button would land on the first.
  float step = cutoff > 0 ? (360 - cutoff) / static_cast<float>(num - 1) : 360.0f / static_cast<float>(num);
  for (int k = 0; k < num; ++k) {
    float th = (cutoff / 2 + static_cast<float>(k) * step) * kPi / 180;
    out.push_back(screenPos + Vec3{r * std::sin(th), -r * std::cos(th), 0});
  }
  return out;
}

void UIBuildButton::Update() {
  if (!ok_ || BuildManager::UseDragNDrop() || !UIMainControl::UsePieMenu() || !buildInfo || !shown_) return;
  Camera* cam = Camera::main();
  if (!cam) return;
  // Ring positions are in the panel's units from the bottom-left corner of the buttons' parent.
  Vec3 sp = cam->WorldToScreenPoint(buildInfo->position);
  Vec2 origin;
  if (!activeButtonList.empty())
    if (const Widget* w = activeButtonList[0].rootObj.GetComponent<Widget>())
      if (const Widget* parent = w->ParentWidget()) origin = {parent->rect.x, parent->rect.y};
  const float k = UIMainControl::GetScaleFactor();
  Vec3 c{(sp.x - origin.x) * k, (sp.y - origin.y) * k, 0};
  // Spaced for the buttons' width, so that neighbours on the ring do not overlap.
  float size = 50;
  // 50 is the least spacing: a button 100 wide gives 80, while one 50 wide gives 40 and stays at
  // 50.
  if (const Widget* w = buttonTemplate.GetComponent<Widget>()) size = std::max(size, 0.8f * w->size.x);
  auto p = GetPieMenuPos(static_cast<int>(activeButtonList.size()), c, 120, size);
  for (size_t i = 0; i < activeButtonList.size(); ++i) {
    SceneObject b = activeButtonList[i].rootObj;
    // Both anchors go to the corner because the ring positions are measured from there; with the
    // template's anchors the same numbers could land elsewhere.
    if (auto* w = b.GetComponent<Widget>()) w->anchorMin = w->anchorMax = {0, 0};
    b.SetLocalPosition(i < p.size() ? p[i] : Vec3{0, 9999, 0});
  }
}

}  // namespace orvan
