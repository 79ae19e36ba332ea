// The heads-up display: player life, resources, the wave counter, the spawn button with its
// countdown, fast-forward (with its speed choices), and the perk-menu and pause buttons.
#pragma once

#include <vector>

#include "ui/ui_object.h"

namespace orvan {

class UIHUD : public Component {
  ORV_COMPONENT(UIHUD, Component)
  Ref<Text> txtLife;
  Ref<Text> txtWave;
  std::vector<SceneObject> rscItemObjList;  // the layout gives the first item
  Ref<Text> txtTimer;
  SceneObject butSpawnObj;
  SceneObject butFFObj;
  SceneObject butPerkMenuObj;
  SceneObject butMenuObj;
  // Fast-forward speed choices: each button sets the game control's fast-forward speed to its
  // factor (and turns fast-forward on); the chosen one is highlighted.
  std::vector<SceneObject> ffSpeedButtons;
  std::vector<float> ffSpeeds{2, 4, 8};

  std::vector<UIObject> rscItemList;
  UIButton butSpawn;
  Vec3 butSpawnDefaultPos;
  UIButton butFF;
  static inline Ref<UIHUD> instance;
  static UIHUD* GetInstance() { return instance.get(); }

  void OnLife(int changedvalue);
  void OnResourceChanged();
  void OnNewWave(int waveID);
  void OnEnableSpawn();
  void OnFastForward(bool flag);
  void OnSpawnButton();
  void OnFFButton();
  void OnPerkButton();
  void OnMenuButton();
  void OnFFSpeed(int index);

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool ok_ = true;
  void ShowSpeed();
};

}  // namespace orvan
