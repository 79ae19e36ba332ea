/*
 * Shows the panel of one selected tower, and progress bars over towers being built or upgraded.
 * currentTower is the panel's state: set means open, null means closed, and most handlers return
 * at once without it. Show fills the labels and fades the panel in; Update follows the tower on
 * the screen; _Hide clears the handle first and lets DelayHide move the panel away after the fade.
 * In touch mode currentState holds the first of two taps: 0 for none, 1 for sell, 2 for upgrade.
 * The bars work apart from the panel, with one routine for each tower.
 */
#include "ui/ui_tower_view.h"

#include <cmath>

#include <fmt/format.h>

#include "core/game_control.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "firstperson/fps_control.h"
#include "support/tower_selection.h"
#include "ui/portrait_layout.h"
#include "ui/ui_main_control.h"
#include "ui/ui_screens.h"
#include "units/unit_tower.h"

namespace orvan {

ORV_REGISTER_COMPONENT(UITowerView);
ORV_REGISTER_COMPONENT(UIBuildingOverlay);

namespace {
const char* PriorityName(Unit::_TargetPriority p) {
  switch (p) {
    case Unit::_TargetPriority::Nearest: return "Nearest";
    case Unit::_TargetPriority::Weakest: return "Weakest";
    case Unit::_TargetPriority::Toughest: return "Toughest";
    case Unit::_TargetPriority::First: return "First";
    // Also catches values outside the named ones.
    default: return "Random";
  }
}
}  // namespace

void UITowerView::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(towerPanelObj);
  ORV_FIELD(lbTowerName);
  ORV_FIELD(lbTowerLevel);
  ORV_FIELD(lbTowerDesp1);
  ORV_FIELD(lbTowerDesp2);
  ORV_FIELD(lbRange);
  ORV_FIELD(lbPriority);
  ORV_FIELD(butUpgradeObj1);
  ORV_FIELD(butUpgradeObj2);
  ORV_FIELD(butSellObj);
  ORV_FIELD(butFPSObj);
  ORV_FIELD(butPriorityObj);
  ORV_FIELD(directionControlObj);
  ORV_FIELD(sliderDrection);
  ORV_FIELD(rscPanelObj);
  ORV_FIELD(rscItemObj);
}

void UITowerView::Awake() {
  thisObj = gameObject();
  // These parts are used without checks later on. The range, priority, direction and first-person
  // parts are optional and tested where they are used.
  ok_ = UI::CheckParts(*this, {{"towerPanelObj", bool(towerPanelObj)}, {"lbTowerName", bool(lbTowerName)},
                               {"lbTowerLevel", bool(lbTowerLevel)}, {"lbTowerDesp1", bool(lbTowerDesp1)},
                               {"lbTowerDesp2", bool(lbTowerDesp2)}, {"butUpgradeObj1", bool(butUpgradeObj1)},
                               {"butUpgradeObj2", bool(butUpgradeObj2)}, {"butSellObj", bool(butSellObj)},
                               {"rscPanelObj", bool(rscPanelObj)}, {"rscItemObj", bool(rscItemObj)}});
  if (!ok_) return;
  instance = this;
  canvasGroup = UI::GroupOf(thisObj);
  canvasGroup->alpha = 0;
  // Hidden, it lets the pointer through wherever it is placed (the level's interface puts each
  // panel where its layout says after it wakes).
  canvasGroup->blocksRaycasts = false;
  thisObj.SetLocalPosition({0, 9999, 0});
  butSell = UIButton(butSellObj);
  butUpgrade1 = UIButton(butUpgradeObj1);
  butUpgrade2 = UIButton(butUpgradeObj2);
  butUpgrade1Canvas = UI::GroupOf(butUpgradeObj1);
  butUpgrade2Canvas = UI::GroupOf(butUpgradeObj2);
}
void UITowerView::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void UITowerView::OnEnable() {
  // An upgrade brings the panel up for that tower, or refreshes it, so the upgrade buttons
  // disappear as soon as the work starts.
  Listen(Orvan::onTowerUpgradingE, [](UnitTower* t) { UITowerView::Show(t); });
  Listen(Orvan::onTowerDestroyedE, [this](UnitTower* t) { OnRemoveTower(t); });
  Listen(Orvan::onTowerSoldE, [this](UnitTower* t) { OnRemoveTower(t); });
  UI::OnClick(*this, butFPSObj, [this] { OnFPSButton(); });
  UI::OnClick(*this, butPriorityObj, [this] { OnPriorityButton(); });
  if (sliderDrection) Listen(sliderDrection->onValueChanged(), [this](float) { OnDirectionSlider(); });
}

void UITowerView::Start() {
  if (!ok_) return;
  const auto& rsc = ResourceManager::GetResourceList();
  // Runs at least once, so the layout's own item is in the list even when there are no resources.
  for (size_t i = 0; i < std::max<size_t>(1, rsc.size()); ++i) {
    UIObject item = i == 0 ? UIObject(rscItemObj) : UIObject::Clone(rscItemObj, fmt::format("Rsc{}", i + 1));
    if (i < rsc.size()) {
      if (item.imgRoot) item.imgRoot->sprite = rsc[i].icon;
      if (item.label) item.label->text = fmt::format("{}", rsc[i].value);
    }
    rscItemList.push_back(item);
  }
  rscPanelObj.SetActive(false);
  // The distance from the screen's edge as the layout has it; Update flips its sign to change
  // sides.
  towerPanelPosX = towerPanelObj.localPosition().x;
  // In touch mode the first tap shows what hovering shows elsewhere: hovering does nothing.
  auto hover = [](auto fn) { return [fn](SceneObject) { if (!UIMainControl::InTouchMode()) fn(); }; };
  // Clicks go to the same handlers in both modes; the handlers themselves ask for the second tap
  // in touch mode.
  butSell.SetCallback(hover([this] { OnHoverSellButton(); }), hover([this] { OnExitSellButton(); }),
                      [this](SceneObject, int) { OnSellButton(); }, nullptr);
  butUpgrade1.SetCallback(hover([this] { OnHoverUpgradeButton(0); }), hover([this] { OnExitUpgradeButton(); }),
                          [this](SceneObject, int) { OnUpgradeButton(0); }, nullptr);
  butUpgrade2.SetCallback(hover([this] { OnHoverUpgradeButton(1); }), hover([this] { OnExitUpgradeButton(); }),
                          [this](SceneObject, int) { OnUpgradeButton(1); }, nullptr);
  for (const UIButton* b : {&butSell, &butUpgrade1, &butUpgrade2}) b->SetHighlight(false);
}

bool UITowerView::IsOn() { return instance && instance->currentTower; }

void UITowerView::Show(UnitTower* tower) {
  if (instance && tower) instance->_Show(tower);
}
void UITowerView::Hide() {
  if (instance) instance->_Hide();
}

void UITowerView::_Show(UnitTower* tower) {
  if (UIMainControl::InTouchMode()) {
    // A first tap made for the previous tower must not count for this one, or a single tap could
    // sell it.
    ClearState();
    rscPanelObj.SetActive(false);
  }
  // Read before currentTower changes. Switching from one tower to another then swaps the contents
  // without a new fade.
  bool wasClosed = !currentTower;
  currentTower = tower;
  TowerSelection::SelectTower(tower);
  UpdateDisplay();
  // A hide still waiting belongs to the earlier close; stopped here, it cannot act on the panel
  // that is now open.
  if (delayHide_) StopRoutine(delayHide_);
  delayHide_ = {};
  thisObj.SetLocalPosition({0, 0, 0});
  canvasGroup->blocksRaycasts = true;
  if (wasClosed) UIMainControl::FadeIn(canvasGroup, 0.25f);
}

void UITowerView::UpdateDisplay() {
  UnitTower* t = currentTower.get();
  if (!t) return;
  lbTowerName->text = t->unitName;
  lbTowerLevel->text = fmt::format("lvl{}", t->level);
  lbTowerDesp1->text = t->GetDespStats();
  lbTowerDesp2->text = t->desp;
  if (lbRange) lbRange->text = fmt::format("Range {:.1f}", t->GetRange());
  if (lbPriority) lbPriority->text = fmt::format("Target: {}", PriorityName(t->targetPriority));
  if (sliderDrection) sliderDrection->SetValue(t->dirScanAngle);
  if (directionControlObj) directionControlObj.SetActive(t->directionalTargeting);
  UpdateUpgradeButton();
  butSellObj.SetActive(t->canBeSold);
  if (butFPSObj) {
    // Needs the first-person mode in this scene, a tower that does not refuse it, and an available
    // weapon. When towers bring their own weapon, an ID of -1 means this one has none.
    bool fps = FPSControl::ActiveInScene() && !t->disableFPS && !(FPSControl::UseTowerWeapon() && t->FPSWeaponID == -1) &&
               FPSControl::IsIDAvailable(t->FPSWeaponID);
    butFPSObj.SetActive(fps);
  }
}

void UITowerView::UpdateUpgradeButton() {
  UnitTower* t = currentTower.get();
  if (!t) return;
  // Hides the button through its group and leaves the object active. The upgrade handlers read the
  // alpha and interactable set here to tell whether the choice is open.
  auto set = [](WidgetGroup* g, bool on) {
    g->alpha = on ? 1 : 0;
    g->interactable = on;
    g->blocksRaycasts = on;
  };
  if (t->IsInConstruction()) {
    set(butUpgrade1Canvas, false);
    set(butUpgrade2Canvas, false);
    // Tells Update to watch for the end of the work, as this method is not called each frame.
    towerInConstruction = true;
    return;
  }
  towerInConstruction = false;
  // The number of upgrades on offer: 0 hides both buttons, 1 shows the first, 2 or more show both.
  int n = t->ReadyToBeUpgrade();
  set(butUpgrade1Canvas, n >= 1);
  set(butUpgrade2Canvas, n >= 2);
}

void UITowerView::Update() {
  UnitTower* t = currentTower.get();
  if (!ok_ || !t) return;
  if (Camera* cam = Camera::main()) {
    Vec3 sp = cam->WorldToScreenPoint(t->gameObject().position());
    // The panel stands at the side of the screen away from the tower, mirrored from its own
    // side; on a screen held upright it covers most of the width and stays where it is.
    Vec3 lp = towerPanelObj.localPosition();
    Widget* w = towerPanelObj.GetComponent<Widget>();
    if (w && !PortraitLayout::IsPortrait()) {
      const bool onRight = sp.x <= Screen::width() / 2.0f;
      const float side = onRight ? 1.0f : 0.0f;
      // Anchors and pivot move to the same edge, so the offset is measured from there. With a
      // stored x of 200, a tower in the left half puts the panel at -200 from the right edge;
      // otherwise it stands at 200 from the left.
      w->anchorMin.x = w->anchorMax.x = w->pivot.x = side;
      towerPanelObj.SetLocalPosition({onRight ? -std::fabs(towerPanelPosX) : std::fabs(towerPanelPosX), lp.y, lp.z});
    }
  }
  // Brings the buttons back once, when construction ends; the call clears the flag.
  if (towerInConstruction && !t->IsInConstruction()) UpdateUpgradeButton();
  if (lbRange) lbRange->text = fmt::format("Range {:.1f}", t->GetRange());
  if (Input::GetKeyDown(Key::Escape)) _Hide();
}

void UITowerView::_Hide() {
  if (!ok_ || !currentTower) return;
  // Cleared before the calls below, so that if one of them leads back here, the check above ends
  // it.
  currentTower = nullptr;
  GameControl::SelectTower(nullptr);
  TowerSelection::ClearSelectedTower();
  UIMainControl::FadeOut(canvasGroup, 0.25f);
  delayHide_ = StartRoutine(DelayHide());
}

Routine UITowerView::DelayHide() {
  co_await Seconds(0.25f);
  // A tower chosen during the fade keeps the panel in place.
  if (!currentTower) {
    thisObj.SetLocalPosition({0, 9999, 0});
    canvasGroup->blocksRaycasts = false;
  }
  delayHide_ = {};
}

void UITowerView::OnHoverSellButton() {
  if (!currentTower) return;
  UpdateResourcePanel(currentTower->GetValue());
  rscPanelObj.SetActive(true);
}
void UITowerView::OnExitSellButton() { rscPanelObj.SetActive(false); }

void UITowerView::OnSellButton() {
  UnitTower* t = currentTower.get();
  if (!t) return;
  if (UIMainControl::InTouchMode()) {
    // The first tap shows the tower's value and marks the button; the second sells. A tap that
    // follows an upgrade choice counts as a first one.
    if (currentState != 1) {
      ClearState();
      OnHoverSellButton();
      currentState = 1;
      butSell.SetHighlight(true);
      return;
    }
    ClearState();
    rscPanelObj.SetActive(false);
  }
  if (t->canBeSold) t->UnBuild();
  // If selling has already closed the panel through the sold event, this call returns at its first
  // check.
  _Hide();
}

void UITowerView::OnUpgradeButton(int index) {
  UnitTower* t = currentTower.get();
  WidgetGroup* g = index == 0 ? butUpgrade1Canvas.get() : butUpgrade2Canvas.get();
  // A button hidden by UpdateUpgradeButton has alpha 0, so no upgrade starts during construction
  // or on a path the tower lacks.
  if (!t || !g || !g->interactable || g->alpha <= 0) return;
  if (UIMainControl::InTouchMode()) {
    if (currentState != 2) {
      currentState = 2;
      SetCurrentStateToTwo(index);
      return;
    }
    // Tapping the other upgrade only moves the choice: taps on 0, 1 and 1 show the first cost,
    // then the second, then buy the second.
    if (index != currentUpgradeIndex) {
      SetCurrentStateToTwo(index);
      return;
    }
    ClearState();
    rscPanelObj.SetActive(false);
  }
  std::string msg = t->Upgrade(index);
  // Upgrade gives back text when it has something to tell the player; an empty string shows
  // nothing.
  if (!msg.empty()) UIMessage::DisplayMessage(msg);
}

void UITowerView::SetCurrentStateToTwo(int index) {
  // The choice may be coming over from a first tap on sell, whose mark has to go.
  butSell.SetHighlight(false);
  OnHoverUpgradeButton(index);
  currentUpgradeIndex = index;
  butUpgrade1.SetHighlight(index == 0);
  butUpgrade2.SetHighlight(index == 1);
}

void UITowerView::OnHoverUpgradeButton(int index) {
  WidgetGroup* g = index == 0 ? butUpgrade1Canvas.get() : butUpgrade2Canvas.get();
  if (!currentTower || !g || g->alpha < 1) return;
  UpdateResourcePanel(currentTower->GetCost(index));
  rscPanelObj.SetActive(true);
}
void UITowerView::OnExitUpgradeButton() { rscPanelObj.SetActive(false); }

void UITowerView::ClearState() {
  // currentUpgradeIndex may keep its old value, as it is read only in state 2 and set on the way
  // there.
  currentState = 0;
  for (const UIButton* b : {&butSell, &butUpgrade1, &butUpgrade2}) b->SetHighlight(false);
}

void UITowerView::UpdateResourcePanel(const RscValues& costList) {
  for (size_t k = 0; k < rscItemList.size(); ++k)
    if (rscItemList[k].label) rscItemList[k].label->text = k < costList.size() ? fmt::format("{}", costList[k]) : "0";
}

void UITowerView::OnFPSButton() {
  if (!currentTower) return;
  // Comes before _Hide, which clears currentTower.
  FPSControl::Show(currentTower.get());
  _Hide();
}

void UITowerView::OnDirectionSlider() {
  // The angle is cut to whole degrees, so 47.8 is passed on as 47.
  if (currentTower && sliderDrection) currentTower->ChangeScanAngle(static_cast<int>(sliderDrection->value));
}

void UITowerView::OnPriorityButton() {
  UnitTower* t = currentTower.get();
  if (!t) return;
  // Steps through the five priorities and wraps from 4 to 0.
  t->targetPriority = static_cast<Unit::_TargetPriority>((static_cast<int>(t->targetPriority) + 1) % 5);
  UpdateDisplay();
}

void UITowerView::OnRemoveTower(UnitTower* tower) {
  // Other towers may be sold or destroyed without closing the panel.
  if (tower && currentTower.get() == tower) _Hide();
}

// ---- construction bars ----

void UIBuildingOverlay::DescribeFields(FieldVisitor& v) { ORV_FIELD(barTemplate); }

void UIBuildingOverlay::Awake() {
  ok_ = UI::CheckParts(*this, {{"barTemplate", barTemplate.GetComponent<plat::Slider>() != nullptr}});
  if (!ok_) return;
  instance = this;
  // The template is the first bar of the pool. An inactive bar is a free one, which is why all of
  // them are switched off below.
  buildingBarList.push_back(barTemplate.GetComponent<plat::Slider>());
  for (int i = 1; i < 20; ++i) buildingBarList.push_back(UI::Clone(barTemplate).GetComponent<plat::Slider>());
  for (auto& b : buildingBarList) b->gameObject().SetActive(false);
}
void UIBuildingOverlay::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}
void UIBuildingOverlay::OnEnable() {
  Listen(Orvan::onTowerConstructingE, [this](UnitTower* t) { OnShowBar(t); });
  Listen(Orvan::onTowerUpgradingE, [this](UnitTower* t) { OnShowBar(t); });
}

int UIBuildingOverlay::GetUnusedBuildingBarIndex() {
  for (size_t i = 0; i < buildingBarList.size(); ++i)
    if (buildingBarList[i] && !buildingBarList[i]->gameObject().activeSelf()) return static_cast<int>(i);
  buildingBarList.push_back(UI::Clone(barTemplate).GetComponent<plat::Slider>());
  return static_cast<int>(buildingBarList.size()) - 1;
}

void UIBuildingOverlay::OnShowBar(UnitTower* tower) { StartRoutine(BuildingBarRoutine(tower)); }

// Takes the tower as a handle, so the loop ends by itself if the tower is destroyed during the
// work. The bar is held the same way and not by index or reference, since the pool can grow in the
// meantime.
Routine UIBuildingOverlay::BuildingBarRoutine(Ref<UnitTower> tower) {
  Ref<plat::Slider> bar = buildingBarList[static_cast<size_t>(GetUnusedBuildingBarIndex())];
  // Switched on before the first wait, so a tower that starts in the same frame is given a
  // different bar.
  bar->gameObject().SetActive(true);
  while (tower && bar && tower->IsInConstruction()) {
    bar->SetValue(tower->GetBuildProgress());
    if (Camera* cam = Camera::main()) {
      Vec3 sp = cam->WorldToScreenPoint(tower->gameObject().position());
      float k = UIMainControl::GetScaleFactor();
      // The 20 pixels below the tower are taken off before scaling: at a factor of 0.5 they make
      // 10 layout units.
      bar->gameObject().SetLocalPosition({sp.x * k, (sp.y - 20) * k, 0});
    }
    co_await NextFrame();
  }
  // Returns the bar to the pool, also when the tower is gone or was not under construction at all.
  if (bar) bar->gameObject().SetActive(false);
}

}  // namespace orvan
