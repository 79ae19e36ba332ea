/*
 * Runs five panels of a level's interface: messages, pause, game over, perks and the first-person
 * read-out. Each component registers itself as instance in Awake, and the static entry points do
 * nothing while there is none. Showing and hiding go through the fades of UIMainControl, which
 * work on the panel's widget group. Buttons pass their action on to the game, perk or first-person
 * control, and labels are filled by reading the state back from there. OnDestroy clears instance
 * only if it still points to the same component, so a newer one keeps its place.
 */
#include "ui/ui_screens.h"

#include <fmt/format.h>

#include "core/game_control.h"
#include "core/orvan.h"
#include "firstperson/fps_control.h"
#include "paths/build_manager.h"
#include "progression/perk_manager.h"
#include "ui/ui_main_control.h"

namespace orvan {

ORV_REGISTER_COMPONENT(UIMessage);
ORV_REGISTER_COMPONENT(UIPauseMenu);
ORV_REGISTER_COMPONENT(UIGameOver);
ORV_REGISTER_COMPONENT(UIPerkMenu);
ORV_REGISTER_COMPONENT(UIFPS);

// ---- messages ----

void UIMessage::UIMsgItem::Init() {
  rectT = rootObj.GetComponent<Widget>();
  label = rootObj.GetComponent<Text>();
  canvasG = UI::GroupOf(rootObj);
}

void UIMessage::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(messageObj);
  ORV_FIELD(scale);
  ORV_FIELD(scaleZoomed);
}

void UIMessage::Awake() {
  // The label is written without a check when a message comes, so the template must have a Text.
  // If it has none, instance stays unset and messages are dropped.
  ok_ = UI::CheckParts(*this, {{"messageObj (with a Text)", messageObj.GetComponent<Text>() != nullptr}});
  if (!ok_) return;
  instance = this;
  gameObject().SetLocalPosition({0, 0, 0});
}
void UIMessage::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}
void UIMessage::OnEnable() {
  Listen(Orvan::onGameMessageE, [](const std::string& m) { DisplayMessage(m); });
}

void UIMessage::Start() {
  if (!ok_) return;
  for (int i = 0; i < 15; ++i) {
    UIMsgItem item;
    // The template itself is the first item; the clones are named TextMessage2 to TextMessage15.
    item.rootObj = i == 0 ? messageObj : UI::Clone(messageObj, fmt::format("TextMessage{}", i + 1));
    item.Init();
    item.rootObj.SetActive(false);
    msgList.push_back(item);
  }
}

void UIMessage::DisplayMessage(const std::string& msg) {
  if (instance) instance->_DisplayMessage(msg);
}

void UIMessage::_DisplayMessage(const std::string& msg) {
  if (msgList.empty()) Start();
  int i = GetUnusedTextIndex();
  msgList[static_cast<size_t>(i)].label->text = msg;
  StartRoutine(DisplayItemRoutine(static_cast<size_t>(i)));
}

int UIMessage::GetUnusedTextIndex() {
  // An inactive root marks a free item. With all of them in use the list grows, so a burst of
  // messages cuts none short.
  for (size_t i = 0; i < msgList.size(); ++i)
    if (!msgList[i].rootObj.activeSelf()) return static_cast<int>(i);
  UIMsgItem item;
  item.rootObj = UI::Clone(messageObj, fmt::format("TextMessage{}", msgList.size() + 1));
  item.Init();
  item.rootObj.SetActive(false);
  msgList.push_back(item);
  return static_cast<int>(msgList.size()) - 1;
}

Routine UIMessage::DisplayItemRoutine(size_t index) {
  // A copy, not a reference: msgList may grow and move its items while this routine waits.
  UIMsgItem item = msgList[index];
  // The newest message heads the list.
  if (ObjectNode* n = item.rootObj.node(); n && n->parent) {
    auto& ch = n->parent->children;
    // Taken out before it is put in front, or the parent would hold the same child twice.
    ch.erase(std::remove(ch.begin(), ch.end(), n), ch.end());
    ch.insert(ch.begin(), n);
  }
  UIMainControl::FadeIn(item.canvasG, 0.1f, item.rootObj);
  StartRoutine(ScaleRectTRoutine(item.rootObj, 0.1f, scale, scaleZoomed));
  co_await RealSeconds(0.1f);
  StartRoutine(ScaleRectTRoutine(item.rootObj, 0.25f, scaleZoomed, scale));
  // The shrink of 0.25 s runs inside this wait. With the first 0.1 s and the fade of 1 s, a
  // message lasts about 1.9 s.
  co_await RealSeconds(0.8f);
  UIMainControl::FadeOut(item.canvasG, 1.0f, item.rootObj);
}

Routine UIMessage::ScaleRectTRoutine(SceneObject rectt, float dur, Vec3 startS, Vec3 endS) {
  float t = 0;
  while (t < 1 && rectt) {
    rectt.SetLocalScale(startS + (endS - startS) * t);
    // Unscaled time keeps the zoom moving when game time is slowed or stopped. From 1 to 1.25, t =
    // 0.4 gives a scale of 1.1.
    t += Time::unscaledDeltaTime() / dur;
    co_await NextFrame();
  }
}

// ---- pause ----

void UIPauseMenu::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(butResumeObj);
  ORV_FIELD(butRestartObj);
  ORV_FIELD(butMenuObj);
  ORV_FIELD(butOptionObj);
  ORV_FIELD(boxObj);
  ORV_FIELD(settingsObj);
  ORV_FIELD(butTouchObj);
  ORV_FIELD(butPieObj);
  ORV_FIELD(butDragObj);
  ORV_FIELD(butBackObj);
}
void UIPauseMenu::Awake() {
  instance = this;
  thisObj = gameObject();
  canvasGroup = UI::GroupOf(thisObj);
  // The pause panel stays active throughout: it is hidden by zero alpha, by letting the pointer
  // through and by standing far off the screen.
  canvasGroup->alpha = 0;
  canvasGroup->interactable = false;
  canvasGroup->blocksRaycasts = false;
  thisObj.SetLocalPosition({0, 99999, 0});
}
void UIPauseMenu::Start() {}
void UIPauseMenu::OnEnable() {
  UI::OnClick(*this, butResumeObj, [this] { OnResumeButton(); });
  UI::OnClick(*this, butRestartObj, [this] { OnRestartButton(); });
  UI::OnClick(*this, butMenuObj, [this] { OnMenuButton(); });
  UI::OnClick(*this, butOptionObj, [this] { OnOptionButton(); });
  // Each setting switches at once and is kept for the next levels and runs.
  UI::OnClick(*this, butTouchObj, [this] {
    UIMainControl::SetTouchMode(!UIMainControl::InTouchMode());
    UpdateSettingLabels();
  });
  UI::OnClick(*this, butPieObj, [this] {
    UIMainControl::SetPieBuildMenu(!UIMainControl::UsePieMenu());
    UpdateSettingLabels();
  });
  UI::OnClick(*this, butDragObj, [this] {
    UIMainControl::SetDragAndDrop(!BuildManager::UseDragNDrop());
    UpdateSettingLabels();
  });
  UI::OnClick(*this, butBackObj, [] { CloseSettings(); });
}

void UIPauseMenu::OnOptionButton() {
  // Without a settings panel the button does nothing, and the menu's box stays in view.
  if (!settingsObj) return;
  UpdateSettingLabels();
  if (boxObj) boxObj.SetActive(false);
  settingsObj.SetActive(true);
}

void UIPauseMenu::CloseSettings() {
  if (!instance || !instance->settingsObj) return;
  instance->settingsObj.SetActive(false);
  if (instance->boxObj) instance->boxObj.SetActive(true);
}

// Reads every setting back instead of trusting the value just sent, so the labels show what is in
// force, as in "Touch Mode: On". All three are refreshed together because drag and drop also
// decides whether the pie button can be pressed.
void UIPauseMenu::UpdateSettingLabels() {
  auto label = [](SceneObject button, const char* name, bool on) {
    // The buttons are optional, and one without a label is passed over.
    if (UIButton b(button); b.label) b.label->text = fmt::format("{}: {}", name, on ? "On" : "Off");
  };
  label(butTouchObj, "Touch Mode", UIMainControl::InTouchMode());
  label(butPieObj, "Pie Build Menu", UIMainControl::UsePieMenu());
  label(butDragObj, "Drag and Drop", BuildManager::UseDragNDrop());
  // The ring of buttons is the tap-a-platform way of building: it means nothing while dragging.
  if (Button* b = butPieObj.GetComponent<Button>()) b->interactable = !BuildManager::UseDragNDrop();
}
void UIPauseMenu::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}
void UIPauseMenu::Show() {
  if (instance) instance->_Show();
}
void UIPauseMenu::Hide() {
  if (instance) instance->_Hide();
}
void UIPauseMenu::_Show() {
  // Set first, so that a DelayHide still waiting from an earlier close sees it and leaves the
  // panel alone.
  shown_ = true;
  canvasGroup->interactable = true;
  canvasGroup->blocksRaycasts = true;
  thisObj.SetLocalPosition({0, 0, 0});
  UIMainControl::FadeIn(canvasGroup, 0.25f);
}
void UIPauseMenu::_Hide() {
  shown_ = false;
  // Puts the menu's box back, so the next pause opens on the menu and not on the settings.
  CloseSettings();
  UIMainControl::FadeOut(canvasGroup, 0.25f);
  StartRoutine(DelayHide());
}
Routine UIPauseMenu::DelayHide() {
  // As long as the fade, so the panel is moved away once it can no longer be seen. If it is closed
  // and reopened 0.1 s later, shown_ is true again at this point and the routine ends without
  // touching it.
  co_await Seconds(0.25f);
  if (shown_) co_return;
  canvasGroup->interactable = false;
  canvasGroup->blocksRaycasts = false;
  thisObj.SetLocalPosition({-5000, -5000, 0});
}
// Does not hide the panel itself; that is left to the controller that resumes the game.
void UIPauseMenu::OnResumeButton() { UIMainControl::ResumeGame(); }
void UIPauseMenu::OnRestartButton() { GameControl::RestartScene(); }
void UIPauseMenu::OnMenuButton() { GameControl::LoadMainMenu(); }

// ---- game over ----

void UIGameOver::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(lbTitle);
  ORV_FIELD(buttonNext);
  ORV_FIELD(buttonRestart);
  ORV_FIELD(buttonMenu);
}
void UIGameOver::Awake() {
  // Only the title is required, as _Show writes to it unchecked; the buttons are optional.
  ok_ = UI::CheckParts(*this, {{"lbTitle", bool(lbTitle)}});
  if (!ok_) return;
  instance = this;
  thisObj = gameObject();
  canvasGroup = UI::GroupOf(thisObj);
  canvasGroup->alpha = 0;
  thisObj.SetLocalPosition({0, 0, 0});
}
void UIGameOver::OnEnable() {
  UI::OnClick(*this, buttonNext, [this] { OnNextButton(); });
  UI::OnClick(*this, buttonRestart, [this] { OnRestartButton(); });
  UI::OnClick(*this, buttonMenu, [this] { OnMenuButton(); });
}
void UIGameOver::Start() { thisObj.SetActive(false); }
void UIGameOver::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}
void UIGameOver::Show(bool won) {
  if (instance) instance->_Show(won);
}
void UIGameOver::Hide() {
  if (instance) instance->_Hide();
}
void UIGameOver::_Show(bool won) {
  if (won) {
    lbTitle->text = "Level Cleared!";
  } else {
    lbTitle->text = "Level Lost";
    // After a loss the way to the next level is closed, unless the settings keep it open for every
    // result.
    if (!UIMainControl::AlwaysShowNextButton() && buttonNext) buttonNext.SetActive(false);
  }
  UIMainControl::FadeIn(canvasGroup, 0.25f, thisObj);
}
void UIGameOver::_Hide() { UIMainControl::FadeOut(canvasGroup, 0.25f, thisObj); }
void UIGameOver::OnNextButton() { GameControl::LoadNextScene(); }
void UIGameOver::OnRestartButton() { GameControl::RestartScene(); }
void UIGameOver::OnMenuButton() { GameControl::LoadMainMenu(); }

// ---- perk menu screen ----

void UIPerkMenu::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(butCloseObj);
  ORV_FIELD(lbPerkPoint);
  ORV_FIELD(perkButtonTemplate);
  ORV_FIELD(lbPerkName);
  ORV_FIELD(lbPerkDesp);
  ORV_FIELD(butPurchaseObj);
}
void UIPerkMenu::Awake() {
  instance = this;
  thisObj = gameObject();
  canvasGroup = UI::GroupOf(thisObj);
  canvasGroup->alpha = 0;
}
void UIPerkMenu::OnEnable() {
  UI::OnClick(*this, butCloseObj, [] { UIMainControl::ClosePerkMenu(); });
  UI::OnClick(*this, butPurchaseObj, [this] { OnPurchaseButton(); });
}
void UIPerkMenu::Start() {
  if (perkButtonTemplate) {
    auto& perks = PerkManager::GetPerkList();
    for (size_t i = 0; i < perks.size(); ++i) {
      // Button i stands for perk i of the manager's list. OnPerkButton and UpdateDisplay rely on
      // that shared order, so neither list may be sorted on its own.
      UIButton b = i == 0 ? UIButton(perkButtonTemplate) : UIButton::Clone(perkButtonTemplate, fmt::format("PerkButton{}", i + 1));
      if (b.imgIcon) b.imgIcon->sprite = perks[i].icon;
      b.SetCallback(nullptr, nullptr, [this](SceneObject o, int) { OnPerkButton(o); }, nullptr);
      buttonList.push_back(b);
    }
    if (perks.empty()) perkButtonTemplate.SetActive(false);
  }
  UpdateDisplay();
  // When the interface is there for the perk menu alone, there is no game to close it to, so the
  // close button is disabled.
  if (butCloseObj && UIMainControl::instance && UIMainControl::instance->perkMenuOnly)
    if (auto* b = butCloseObj.GetComponent<Button>()) b->interactable = false;
  // Show may have come before Start; a screen that is already on must not be switched off here.
  if (!isOn_) thisObj.SetActive(false);
}
void UIPerkMenu::OnPerkButton(SceneObject butObj) {
  for (size_t i = 0; i < buttonList.size(); ++i)
    if (buttonList[i].rootObj == butObj) selectedID = PerkManager::GetPerkList()[i].ID;
  UpdateDisplay();
}

void UIPerkMenu::OnPurchaseButton() {
  // -1 stands for no selection.
  if (selectedID < 0) return;
  std::string msg = PerkManager::PurchasePerk(selectedID);
  // An empty string means there is nothing to tell the player. The display is refreshed either
  // way, for the points and the purchase state.
  if (!msg.empty()) UIMessage::DisplayMessage(msg);
  UpdateDisplay();
}

void UIPerkMenu::UpdateDisplay() {
  auto& perks = PerkManager::GetPerkList();
  if (lbPerkPoint) lbPerkPoint->text = fmt::format("Perk points: {}", PerkManager::GetPerkPoint());
  // Bounded by both lists, so the first call is harmless when no template gave any buttons.
  for (size_t i = 0; i < buttonList.size() && i < perks.size(); ++i) {
    const Perk& p = perks[i];
    const bool bought = PerkManager::IsPerkPurchased(p.ID);
    if (buttonList[i].label) buttonList[i].label->text = p.name;
    if (buttonList[i].labelAlt) {
      // A repeatable perk shows its price and how many times it was bought.
      std::string price = p.cost.empty() ? "" : fmt::format("{}", p.cost[0]);
      // With a price of 2, a perk reads "2" before the first purchase, "2 x3" after three
      // repeatable ones, and "Purchased" once the manager counts it as bought.
      buttonList[i].labelAlt->text =
          bought ? "Purchased" : p.purchasedCount > 0 ? fmt::format("{} x{}", price, p.purchasedCount) : price;
    }
    buttonList[i].SetHighlight(p.ID == selectedID);
  }
  const Perk* sel = selectedID >= 0 ? PerkManager::GetPerk(selectedID) : nullptr;
  if (lbPerkName) lbPerkName->text = sel ? sel->name : "";
  if (lbPerkDesp) lbPerkDesp->text = sel ? sel->desp : "";
  if (butPurchaseObj) {
    // The price is not weighed here, so a press on an enabled button can still be answered by a
    // message from PurchasePerk.
    const bool can = sel && !PerkManager::IsPerkPurchased(sel->ID);
    butPurchaseObj.SetActive(sel != nullptr);
    if (auto* b = butPurchaseObj.GetComponent<Button>()) b->interactable = can;
    if (Text* t = UIButton(butPurchaseObj).label.get()) t->text = sel && PerkManager::IsPerkPurchased(sel->ID) ? "Purchased" : "Purchase";
  }
}

void UIPerkMenu::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}
void UIPerkMenu::Show() {
  if (!instance) return;
  // Set before the fade, so that a Start that runs later finds the screen open. The refresh picks
  // up points and purchases that changed while it was hidden.
  instance->isOn_ = true;
  instance->UpdateDisplay();
  UIMainControl::FadeIn(instance->canvasGroup, 0.25f, instance->thisObj);
}
void UIPerkMenu::Hide() {
  if (!instance) return;
  instance->isOn_ = false;
  UIMainControl::FadeOut(instance->canvasGroup, 0.25f, instance->thisObj);
}

// ---- first-person screen ----

void UIFPS::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(buttonExitObj);
  ORV_FIELD(lbAmmo);
  ORV_FIELD(lbReloading);
}
void UIFPS::Awake() {
  instance = this;
  thisObj = gameObject();
  canvasGroup = UI::GroupOf(thisObj);
  canvasGroup->alpha = 0;
}
void UIFPS::OnEnable() {
  // Leaves through the first-person control instead of only hiding this screen, so the mode ends
  // together with its display.
  UI::OnClick(*this, buttonExitObj, [] { FPSControl::Hide(); });
  Listen(Orvan::onFPSShootE, [this] { UpdateAmmoCount(); });
  Listen(Orvan::onFPSSwitchWeaponE, [this] { UpdateAmmoCount(); });
  Listen(Orvan::onFPSReloadE, [this](bool f) {
    // The text doubles as a flag: Update writes the percentage only while it is not empty, so
    // clearing it also ends the count.
    if (lbReloading) lbReloading->text = f ? "Reloading" : "";
    UpdateAmmoCount();
  });
}
void UIFPS::Start() {
  if (!isOn) thisObj.SetActive(false);
}
void UIFPS::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}
void UIFPS::UpdateAmmoCount() {
  if (lbAmmo) lbAmmo->text = fmt::format("{}/{}", FPSControl::GetCurrentAmmoCount(), FPSControl::GetTotalAmmoCount());
}
void UIFPS::Update() {
  if (isOn && lbReloading && !lbReloading->text.empty()) {
    float p = FPSControl::GetReloadProgress();
    // Progress is a fraction: 0.42 is shown as "Reloading 42%".
    lbReloading->text = fmt::format("Reloading {:.0f}%", p * 100);
  }
}
void UIFPS::Show() {
  if (!instance) return;
  instance->isOn = true;
  instance->UpdateAmmoCount();
  // Clears what a reload broken off by leaving the mode may have left, or Update would go on
  // counting it.
  if (instance->lbReloading) instance->lbReloading->text = "";
  UIMainControl::FadeIn(instance->canvasGroup, 0.25f, instance->thisObj);
}
void UIFPS::Hide() {
  if (!instance) return;
  instance->isOn = false;
  UIMainControl::FadeOut(instance->canvasGroup, 0.25f, instance->thisObj);
}

}  // namespace orvan
