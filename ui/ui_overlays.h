// What follows units on the screen: the floating texts that rise from a damaged or healed
// unit, and the health overlays (hit points and shield) over a damaged unit until it is whole
// again. Both pool their elements and hold units only through handles, so a unit that dies
// is let go at the next frame.
#pragma once

#include <vector>

#include "ui/text_overlay.h"
#include "ui/ui_object.h"

namespace orvan {

class Unit;

class UITextOverlay : public Component {
  ORV_COMPONENT(UITextOverlay, Component)
  std::vector<Ref<Text>> textOverlayList;  // the layout gives the first
  Color defaultColor{0, 0, 0, 0};
  int defaultFontSize = 16;
  float textDuration = 0.5f;
  float durationMultiplier = 0;
  static inline Ref<UITextOverlay> instance;

  static Vec3 GetScreenPos(Vec3 worldPos);
  void NewTextOverlay(const TextOverlay& o);
  Text* GetUnusedTextOverlay();
  void DescribeFields(FieldVisitor& v) override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  Routine TextOverlayRoutine(Vec3 pos, Ref<Text> txt);
  Routine ZoomEffect(SceneObject textT);
};

class UIUnitOverlay : public Component {
  ORV_COMPONENT(UIUnitOverlay, Component)
  Ref<plat::Slider> sliderHP, sliderShield;
  Ref<Unit> unit;
  void SetUnit(Unit* tgtUnit);
  void DescribeFields(FieldVisitor& v) override;
  void LateUpdate() override;
};

class UIUnitOverlayManager : public Component {
  ORV_COMPONENT(UIUnitOverlayManager, Component)
  std::vector<Ref<Unit>> unitList;
  std::vector<Ref<UIUnitOverlay>> unitOverlayList;  // the layout gives the first
  static inline Ref<UIUnitOverlayManager> instance;
  static UIUnitOverlayManager* GetInstance() { return instance.get(); }
  static void OnUnitDamaged(Unit* unit);
  static void RemoveUnit(Unit* unit);
  int GetUnusedUnitOverlayIndex();
  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void _OnUnitDamaged(Unit* unit);
  bool ok_ = true;
};

}  // namespace orvan
