// The smaller panels of a level's interface: the message list, the pause screen, the game-over
// screen, and the perk-menu and first-person screens as the controller opens and closes them.
#pragma once

#include <vector>

#include "ui/ui_object.h"

namespace orvan {

// Short texts for the player that pop up, stay about two seconds of real time and fade away.
class UIMessage : public Component {
  ORV_COMPONENT(UIMessage, Component)
  struct UIMsgItem {
    SceneObject rootObj;
    Ref<Widget> rectT;
    Ref<Text> label;
    Ref<WidgetGroup> canvasG;
    void Init();
  };
  SceneObject messageObj;
  std::vector<UIMsgItem> msgList;
  Vec3 scale{1, 1, 1};
  Vec3 scaleZoomed{1.25f, 1.25f, 1.25f};
  static inline Ref<UIMessage> instance;

  static void DisplayMessage(const std::string& msg);
  void _DisplayMessage(const std::string& msg);
  int GetUnusedTextIndex();

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  Routine DisplayItemRoutine(size_t index);
  Routine ScaleRectTRoutine(SceneObject rectt, float dur, Vec3 startS, Vec3 endS);
  bool ok_ = true;
};

class UIPauseMenu : public Component {
  ORV_COMPONENT(UIPauseMenu, Component)
  SceneObject butResumeObj, butRestartObj, butMenuObj, butOptionObj;
  // The settings the Options button opens in place of the menu's box (all optional).
  SceneObject boxObj, settingsObj, butTouchObj, butPieObj, butDragObj, butBackObj;
  SceneObject thisObj;
  Ref<WidgetGroup> canvasGroup;
  static inline Ref<UIPauseMenu> instance;
  static void Show();
  static void Hide();
  static bool IsOn() { return instance && instance->shown_; }
  void _Show();
  void _Hide();
  void OnResumeButton();
  void OnRestartButton();
  void OnMenuButton();
  void OnOptionButton();
  static bool InSettings() { return instance && instance->settingsObj && instance->settingsObj.activeSelf(); }
  // Back from the settings to the menu.
  static void CloseSettings();
  void UpdateSettingLabels();
  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  Routine DelayHide();
  bool shown_ = false;
};

class UIGameOver : public Component {
  ORV_COMPONENT(UIGameOver, Component)
  Ref<Text> lbTitle;
  SceneObject buttonNext, buttonRestart, buttonMenu;
  SceneObject thisObj;
  Ref<WidgetGroup> canvasGroup;
  static inline Ref<UIGameOver> instance;
  static void Show(bool won);
  static void Hide();
  void _Show(bool won);
  void _Hide();
  void OnNextButton();
  void OnRestartButton();
  void OnMenuButton();
  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool ok_ = true;
};

// The perk menu's screen: shown over the paused game, closed by its close button.
class UIPerkMenu : public Component {
  ORV_COMPONENT(UIPerkMenu, Component)
  SceneObject butCloseObj;
  Ref<Text> lbPerkPoint;
  SceneObject perkButtonTemplate;  // the grid's first button
  Ref<Text> lbPerkName, lbPerkDesp;
  SceneObject butPurchaseObj;
  std::vector<UIButton> buttonList;
  int selectedID = -1;
  void OnPerkButton(SceneObject butObj);
  void OnPurchaseButton();
  void UpdateDisplay();
  SceneObject thisObj;
  Ref<WidgetGroup> canvasGroup;
  static inline Ref<UIPerkMenu> instance;
  static bool IsOn() { return instance && instance->isOn_; }
  static void Show();
  static void Hide();
  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool isOn_ = false;
};

// The first-person screen: the weapon read-out and the button that leaves first-person mode.
class UIFPS : public Component {
  ORV_COMPONENT(UIFPS, Component)
  SceneObject buttonExitObj;
  Ref<Text> lbAmmo;
  Ref<Text> lbReloading;
  SceneObject thisObj;
  Ref<WidgetGroup> canvasGroup;
  static inline Ref<UIFPS> instance;
  static bool IsOn() { return instance && instance->isOn; }
  static void Show();
  static void Hide();
  bool isOn = false;
  void UpdateAmmoCount();
  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
};

}  // namespace orvan
