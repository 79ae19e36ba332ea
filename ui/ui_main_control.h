// The level's interface controller: its settings (touch mode, pie build menu, overlays), the
// pointer input that selects towers and build points, the pause and perk-menu screens, the
// reaction to first-person mode and to the end of the level, fades of panels in real time and
// the interface scale factor.
#pragma once

#include <vector>

#include "ui/ui_object.h"

namespace orvan {

class UnitTower;

class UIMainControl : public Component {
  ORV_COMPONENT(UIMainControl, Component)
  bool perkMenuOnly = false;
  bool touchMode = false;
  bool usePieBuildMenu = false;
  bool enableHPOverlay = true;
  bool enableTextOverlay = true;
  bool alwaysShowNextButton = true;
  bool autoCenterCamera = false;
  bool limitScale = true;
  std::vector<Ref<plat::Scaler>> scalerList;
  bool enableInput = true;
  static inline Ref<UIMainControl> instance;

  // The player's interface settings, kept in the preferences under these keys (1 on, 0 off).
  // A setting the player never changed keeps the level's own choice. Setting one stores it and
  // applies it at once (the build buttons are laid out again, a placement under way dropped).
  static constexpr const char* kTouchModeKey = "Settings_TouchMode";
  static constexpr const char* kPieBuildMenuKey = "Settings_PieBuildMenu";
  static constexpr const char* kDragAndDropKey = "Settings_DragAndDrop";
  static void SetTouchMode(bool on);
  static void SetPieBuildMenu(bool on);
  static void SetDragAndDrop(bool on);

  static bool InTouchMode() { return instance && instance->touchMode; }
  static bool UsePieMenu() { return instance && instance->usePieBuildMenu; }
  static bool EnableHPOverlay() { return !instance || instance->enableHPOverlay; }
  static bool EnableTextOverlay() { return !instance || instance->enableTextOverlay; }
  static bool AlwaysShowNextButton() { return !instance || instance->alwaysShowNextButton; }
  static float GetScaleFactor();
  static void EnableInput() { if (instance) instance->enableInput = true; }
  static void DisableInput() { if (instance) instance->enableInput = false; }

  // Fades a panel's group in or out over `duration` seconds of real time; FadeIn shows `obj`
  // first, FadeOut hides it at the end. A new fade of a group replaces the one running.
  static void FadeIn(WidgetGroup* group, float duration, SceneObject obj = {});
  static void FadeOut(WidgetGroup* group, float duration, SceneObject obj = {});
  static Routine WaitForRealSeconds(float time);

  static void TogglePause();
  static void PauseGame();
  static void ResumeGame();
  static void OnPerkMenu();
  static void ClosePerkMenu();
  static void ClearSelectedTower();

  void OnCursorDown(Vec3 cursorPos);
  // A controller's B: closes what is open, innermost first (target selection, perk menu,
  // tower view, build buttons, pause screen). False when there was nothing to close.
  bool BackOut();
  void OnGameOver(bool won);
  void OnFPSMode(bool flag);

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ReadSettings();
  static void ApplySettings();
  void _TogglePause();
  void _PauseGame();
  Routine _ResumeGame();
  Routine _ClosePerkMenu();
  Routine GameOverDelay(bool won);
  Routine Fade(Ref<WidgetGroup> group, float from, float to, float rate, SceneObject obj, bool hideAtEnd);
  void StartFade(WidgetGroup* group, float from, float to, float duration, SceneObject obj, bool hideAtEnd);
  struct Running {
    ObjId group;
    RoutineId routine;
  };
  std::vector<Running> fades_;
  uint64_t fpsLeftFrame_ = ~uint64_t{0};
};

}  // namespace orvan
