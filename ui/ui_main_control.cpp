/*
 * Decides which panel of the level's interface is open and turns pointer, Escape and controller
 * input into selections, pauses and closed panels. Update takes a press that is not on the
 * interface to OnCursorDown, which opens either the tower view or the build buttons and keeps the
 * shared selection in step. Static calls go through the one instance registered in Awake, and most
 * do nothing without it. Waits and fades run as routines in real time, because they must go on
 * while the game's time scale is 0.
 */
#include "ui/ui_main_control.h"

#include <algorithm>

#include "core/game_control.h"
#include "core/orvan.h"
#include "paths/build_manager.h"
#include "progression/ability_manager.h"
#include "progression/perk_manager.h"
#include "ui/ui_ability_button.h"
#include "support/camera_control.h"
#include "support/tower_selection.h"
#include "ui/ui_build_button.h"
#include "ui/ui_hud.h"
#include "ui/ui_screens.h"
#include "ui/ui_tower_view.h"
#include "units/unit_tower.h"

namespace orvan {

ORV_REGISTER_COMPONENT(UIMainControl);

namespace {
// The blur behind the pause, perk and game-over screens.
void BlurOn() {
  // Without a camera control there is no blur, and the screens open all the same. BlurOff mirrors
  // this, fading from 2 back to 0.
  if (!CameraControl::instance) return;
  CameraControl::FadeBlur(Camera::main(), 0, 2);
  CameraControl::TurnBlurOn();
}
void BlurOff() {
  if (!CameraControl::instance) return;
  CameraControl::FadeBlur(Camera::main(), 2, 0);
  CameraControl::TurnBlurOff();
}
}  // namespace

void UIMainControl::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(perkMenuOnly);
  ORV_FIELD(touchMode);
  ORV_FIELD(usePieBuildMenu);
  ORV_FIELD(enableHPOverlay);
  ORV_FIELD(enableTextOverlay);
  ORV_FIELD(alwaysShowNextButton);
  ORV_FIELD(autoCenterCamera);
  ORV_FIELD(limitScale);
  ORV_FIELD(scalerList);
  ORV_FIELD(enableInput);
}

void UIMainControl::Awake() {
  instance = this;
  ReadSettings();
}

void UIMainControl::ReadSettings() {
  // A key that is absent leaves the field as it is, so the level's own value stands until the
  // player changes the setting. The drag-and-drop choice is held by the BuildManager and is
  // skipped when there is none.
  if (Preferences::HasKey(kTouchModeKey)) touchMode = Preferences::GetInt(kTouchModeKey) != 0;
  if (Preferences::HasKey(kPieBuildMenuKey)) usePieBuildMenu = Preferences::GetInt(kPieBuildMenuKey) != 0;
  if (BuildManager* bm = BuildManager::GetInstance(); bm && Preferences::HasKey(kDragAndDropKey))
    bm->buildMode = Preferences::GetInt(kDragAndDropKey) != 0 ? BuildManager::_BuildMode::DragNDrop
                                                             : BuildManager::_BuildMode::PointNBuild;
}

void UIMainControl::SetTouchMode(bool on) {
  // Only the preference is written here; ApplySettings reads it back into the field, so the stored
  // value and the one in use cannot drift apart. Without an instance the choice is still stored,
  // for the next Awake to read.
  Preferences::SetInt(kTouchModeKey, on ? 1 : 0);
  ApplySettings();
}
void UIMainControl::SetPieBuildMenu(bool on) {
  Preferences::SetInt(kPieBuildMenuKey, on ? 1 : 0);
  ApplySettings();
}
void UIMainControl::SetDragAndDrop(bool on) {
  Preferences::SetInt(kDragAndDropKey, on ? 1 : 0);
  ApplySettings();
}

void UIMainControl::ApplySettings() {
  if (!instance) return;
  // The fields are read first because the build buttons lay themselves out from them in the last
  // step.
  instance->ReadSettings();
  // A selection made the other way would be left half done.
  ClearSelectedTower();
  if (UIBuildButton::instance) UIBuildButton::instance->ApplySettings();
}
void UIMainControl::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void UIMainControl::OnEnable() {
  Listen(Orvan::onGameOverE, [this](bool won) { OnGameOver(won); });
  Listen(Orvan::onFPSModeE, [this](bool flag) { OnFPSMode(flag); });
}

float UIMainControl::GetScaleFactor() {
  // A factor of 1 is the answer whenever there is no usable scaler. Otherwise it is the inverse of
  // the scaler's own: at a constant scale of 2, a distance of 100 screen pixels is 100 * 0.5 = 50
  // canvas units.
  if (!instance || instance->scalerList.empty() || !instance->scalerList[0]) return 1;
  const plat::Scaler& s = *instance->scalerList[0];
  if (s.mode == plat::ScaleMode::ConstantPixelSize) return s.scaleFactor > 0 ? 1 / s.scaleFactor : 1;
  // Screen pixels to the canvas's units: exact also when the scaler blends width and height.
  if (s.mode == plat::ScaleMode::ScaleWithScreenSize) return 1 / s.PixelsPerUnit();
  return 1;
}

void UIMainControl::Start() {
  // The scaler shrinks the interface on narrow screens but does not enlarge it on wide ones: with
  // a reference width of 1280, a screen 800 wide scales with the screen, and one 1920 wide keeps
  // constant pixels. The width is looked at just once, here.
  if (limitScale)
    for (auto& s : scalerList)
      if (s)
        s->mode = static_cast<float>(Screen::width()) < s->referenceResolution.x ? plat::ScaleMode::ScaleWithScreenSize
                                                                                 : plat::ScaleMode::ConstantPixelSize;
  // In this mode the scene serves the perk menu alone, so the play panels are switched off and the
  // menu opens at once.
  if (perkMenuOnly) {
    if (UIHUD::instance) UIHUD::instance->gameObject().SetActive(false);
    if (UIBuildButton::instance) UIBuildButton::instance->gameObject().SetActive(false);
    if (UITowerView::instance) UITowerView::instance->gameObject().SetActive(false);
    if (UIAbilityButton::instance) UIAbilityButton::instance->gameObject().SetActive(false);
    OnPerkMenu();
  }
}

bool UIMainControl::BackOut() {
  // First-person mode and a tower being dragged end on the Cancel action themselves.
  if (UIFPS::IsOn() || (BuildManager::UseDragNDrop() && BuildManager::InDragNDrop())) return false;
  // One press closes one thing, so the order of the tests is the order of closing. Settings come
  // before the pause screen they were opened from, or B would resume the game with them still
  // open.
  if (AbilityManager::IsSelectingTarget()) {
    AbilityManager::ExitSelectingTargetMode();
  } else if (UIPerkMenu::IsOn()) {
    // When the scene is only the perk menu it stays open, yet the press still counts as handled
    // and true is returned.
    if (!perkMenuOnly) ClosePerkMenu();
  } else if (UITowerView::IsOn()) {
    ClearSelectedTower();
  } else if (UIBuildButton::IsOn() && !BuildManager::UseDragNDrop()) {
    UIBuildButton::Hide();
    TowerSelection::ClearSelectedTower();
  } else if (UIPauseMenu::InSettings()) {
    UIPauseMenu::CloseSettings();
  } else if (UIPauseMenu::IsOn() && GameControl::IsGamePaused()) {
    ResumeGame();
  } else {
    return false;
  }
  return true;
}

void UIMainControl::Update() {
  // In play the first stick pans the camera; over a paused screen it moves the focus.
  plat::Widgets::SetStickNavigation(!GameControl::IsGamePlaying() || UIPerkMenu::IsOn());
  if (Input::GetPadButtonDown(PadButton::B)) BackOut();
  if (Input::GetKeyDown(Key::Escape)) {
    if (!(BuildManager::UseDragNDrop() && BuildManager::InDragNDrop())) {
      // Escape pauses only when none of these is open. Nothing is closed for them here.
      bool owned = UITowerView::IsOn() || AbilityManager::IsSelectingTarget() || UIPerkMenu::IsOn() || UIFPS::IsOn();
      // The Escape that just left first-person mode does not pause as well.
      if (!owned && Time::frameCount() != fpsLeftFrame_) TogglePause();
    }
  }
  // The overview camera's drag clears the shared selection; the tower view follows it.
  if (UITowerView::IsOn() && !TowerSelection::selectedTower()) UITowerView::Hide();
  // Two fingers are a camera gesture, not a tap. Both the first finger (0) and the mouse (-1) are
  // tested, so a press on a button does not also select what lies behind it.
  if (enableInput && Input::touchCount() < 2 && !UI::IsCursorOnUI(0) && !UI::IsCursorOnUI(-1) &&
      Input::GetMouseButtonDown(0))
    OnCursorDown(Input::mousePosition());
}

namespace {
// A tower drawn under the pointer, also where its small collider is missed (a finger on a
// phone, a far camera): the nearest tower whose base or top is within a fingertip on screen.
UnitTower* TowerNear(Vec3 cursor) {
  // A direct hit wins; the search by screen distance is only the fallback.
  if (UnitTower* t = GameControl::Select(cursor)) return t;
  Camera* cam = Camera::main();
  if (!cam) return nullptr;
  // The reach grows with the screen's scale: 22 pixels at scale 1 or less, 44 at scale 2. As bestD
  // starts at this value, a tower must be strictly closer than it to be taken.
  const float reach = 22 * std::max(1.0f, Screen::scale());
  UnitTower* best = nullptr;
  float bestD = reach;
  for (UnitTower* t : FindObjectsOfType<UnitTower>()) {
    if (t->IsSampleTower() || t->IsDestroyed()) continue;
    for (float up : {0.0f, 1.0f, 2.0f}) {
      Vec3 sp = cam->WorldToScreenPoint(t->gameObject().position() + Vec3{0, up, 0});
      // A point behind the camera still projects to screen coordinates, which could lie under the
      // pointer by chance.
      if (sp.z <= 0) continue;
      float d = Vec3::Distance({sp.x, sp.y, 0}, {cursor.x, cursor.y, 0});
      if (d < bestD) bestD = d, best = t;
    }
  }
  return best;
}
}  // namespace

void UIMainControl::OnCursorDown(Vec3 cursorPos) {
  if (!GameControl::instance) return;
  UnitTower* tower = TowerNear(cursorPos);
  // Both selections are given the result even when it is null, so a press on empty ground does not
  // leave the two holding different towers.
  GameControl::SelectTower(tower);
  TowerSelection::SelectTower(tower);
  if (tower) {
    // In drag-and-drop mode the buttons are a standing bar, so they are neither hidden for a tower
    // nor shown for a tapped point.
    if (!BuildManager::UseDragNDrop()) UIBuildButton::Hide();
    if (autoCenterCamera && CameraControl::instance) CameraControl::instance->SetPosition(tower->gameObject().position());
    UITowerView::Show(tower);
  } else {
    UITowerView::Hide();
    if (!BuildManager::UseDragNDrop() && BuildManager::GetInstance()) {
      BuildInfo info = BuildManager::CheckBuildPoint(cursorPos, -1);
      if (info.status == _TileStatus::Available || !info.availableTowerIDList.empty()) TowerSelection::SelectTile(info.position);
      else TowerSelection::ClearSelectedTower();
      UIBuildButton::Show(info);
      if (info.status == _TileStatus::Available && autoCenterCamera && CameraControl::instance)
        CameraControl::instance->SetPosition(info.position);
    }
  }
}

void UIMainControl::TogglePause() {
  if (instance) instance->_TogglePause();
}
void UIMainControl::_TogglePause() {
  // In a state that is neither playing nor paused, such as after the end of the level, nothing
  // happens.
  if (GameControl::IsGamePlaying()) _PauseGame();
  else if (GameControl::IsGamePaused()) ResumeGame();
}
void UIMainControl::PauseGame() {
  if (instance) instance->_PauseGame();
}
void UIMainControl::_PauseGame() {
  Log::Message("_PauseGame");
  BlurOn();
  GameControl::PauseGame();
  UIPauseMenu::Show();
}
void UIMainControl::ResumeGame() {
  if (instance) instance->StartRoutine(instance->_ResumeGame());
}
Routine UIMainControl::_ResumeGame() {
  Log::Message("_ResumeGame");
  BlurOff();
  GameControl::ResumeGame();
  UIPauseMenu::Hide();
  co_await RealSeconds(0.25f);
}

void UIMainControl::OnPerkMenu() {
  if (!instance) return;
  UITowerView::Hide();
  BlurOn();
  GameControl::PauseGame();
  UIPerkMenu::Show();
  Time::SetTimeScale(0);
}
void UIMainControl::ClosePerkMenu() {
  if (instance) instance->StartRoutine(instance->_ClosePerkMenu());
}
// The time scale goes back to 1 only after a quarter of a second in real time. A wait in game time
// could stall here, since OnPerkMenu set the scale to 0.
Routine UIMainControl::_ClosePerkMenu() {
  BlurOff();
  GameControl::ResumeGame();
  UIPerkMenu::Hide();
  co_await RealSeconds(0.25f);
  Time::SetTimeScale(1);
}

void UIMainControl::ClearSelectedTower() {
  TowerSelection::ClearSelectedTower();
  UITowerView::Hide();
}

void UIMainControl::OnGameOver(bool won) { StartRoutine(GameOverDelay(won)); }
Routine UIMainControl::GameOverDelay(bool won) {
  co_await RealSeconds(0.1f);
  BlurOn();
  UITowerView::Hide();
  UIBuildButton::Hide();
  UIGameOver::Show(won);
}

void UIMainControl::OnFPSMode(bool flag) {
  if (flag) {
    UIBuildButton::Hide();
    UIAbilityButton::Hide();
    UITowerView::Hide();
    DisableInput();
    UIFPS::Show();
  } else {
    // Only the drag-and-drop bar returns by itself, with an empty BuildInfo as it belongs to no
    // point; the tapped buttons wait for the next tap. The frame number is kept so that Update can
    // ignore the Escape that ended this mode.
    if (BuildManager::UseDragNDrop()) UIBuildButton::Show(BuildInfo{});
    UIAbilityButton::Show();
    EnableInput();
    UIFPS::Hide();
    fpsLeftFrame_ = Time::frameCount();
  }
}

Routine UIMainControl::WaitForRealSeconds(float time) {
  float start = Time::realtimeSinceStartup();
  while (Time::realtimeSinceStartup() < start + time) co_await NextFrame();
}

void UIMainControl::FadeIn(WidgetGroup* group, float duration, SceneObject obj) {
  // Without an instance no routine can run, so the group jumps straight to its final state.
  if (instance) instance->StartFade(group, 0, 1, duration, obj, false);
  else if (group) {
    group->alpha = 1;
    if (obj) obj.SetActive(true);
  }
}
void UIMainControl::FadeOut(WidgetGroup* group, float duration, SceneObject obj) {
  if (instance) instance->StartFade(group, 1, 0, duration, obj, true);
  else if (group) {
    group->alpha = 0;
    if (obj) obj.SetActive(false);
  }
}

void UIMainControl::StartFade(WidgetGroup* group, float from, float to, float duration, SceneObject obj, bool hideAtEnd) {
  if (!group) return;
  ObjId g = group->objectId();
  // Two fades of one group would both write its alpha each frame. The stopped routine never
  // reaches its own clean-up, so its record is removed here.
  for (auto it = fades_.begin(); it != fades_.end();) {
    if (it->group == g) {
      StopRoutine(it->routine);
      it = fades_.erase(it);
    } else {
      ++it;
    }
  }
  if (obj && !hideAtEnd) obj.SetActive(true);
  // The rate is progress per second: a duration of 0.25 gives 4. Zero or less gives a rate so high
  // that the fade is over after one frame.
  RoutineId id = StartRoutine(Fade(group, from, to, duration > 0 ? 1 / duration : 1e6f, obj, hideAtEnd));
  if (id) fades_.push_back({g, id});
}

Routine UIMainControl::Fade(Ref<WidgetGroup> group, float from, float to, float rate, SceneObject obj, bool hideAtEnd) {
  float t = 0;
  // The reference turns null if the group is destroyed, which ends the loop; the steps after it
  // still run. For a live group at least one frame passes first, so StartFade has stored its
  // record before it is erased below.
  while (group) {
    if (t >= 1) {
      group->alpha = to;
      break;
    }
    group->alpha = from + (to - from) * t;
    t += Time::unscaledDeltaTime() * rate;
    co_await NextFrame();
  }
  if (hideAtEnd && obj) obj.SetActive(false);
  ObjId g = group.objectId();
  fades_.erase(std::remove_if(fades_.begin(), fades_.end(), [&](const Running& r) { return r.group == g; }), fades_.end());
}

}  // namespace orvan
