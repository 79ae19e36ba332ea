/*
 * Draws two things over the world view: short texts that rise and fade, and bars that stay above
 * damaged units. Events reach the components through listeners set in OnEnable. Each event takes a
 * free element from a pool, and the pool grows by a clone of its first element when none is free.
 * A text is free while its string is empty, an overlay while its unit handle is null. The
 * manager's unitList keeps a unit from getting two overlays, so an overlay must take its unit off
 * that list when it lets go.
 */
#include "ui/ui_overlays.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/orvan.h"
#include "ui/ui_main_control.h"
#include "units/unit.h"

namespace orvan {

ORV_REGISTER_COMPONENT(UITextOverlay);
ORV_REGISTER_COMPONENT(UIUnitOverlay);
ORV_REGISTER_COMPONENT(UIUnitOverlayManager);

// ---- floating texts ----

void UITextOverlay::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(textOverlayList);
  ORV_FIELD(textDuration);
}
void UITextOverlay::OnEnable() {
  Listen(TextOverlay::onTextOverlayE, [this](const TextOverlay& o) { NewTextOverlay(o); });
}
void UITextOverlay::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void UITextOverlay::Start() {
  instance = this;
  if (!textOverlayList.empty() && textOverlayList[0]) {
    SceneObject src = textOverlayList[0]->gameObject();
    // Nineteen clones join what the layout supplies, so a layout with one text starts with a pool
    // of 20.
    for (int i = 1; i < 20; ++i) textOverlayList.push_back(UI::Clone(src, fmt::format("Text {}", i)).GetComponent<Text>());
    defaultColor = textOverlayList[0]->color;
    defaultFontSize = static_cast<int>(textOverlayList[0]->fontSize);
    for (auto& t : textOverlayList) {
      // The empty string, not the inactive object, is what GetUnusedTextOverlay takes as free.
      t->text = "";
      t->gameObject().SetActive(false);
    }
  }
  // Turns seconds into progress per second: a duration of 0.5 gives 2, so t runs from 0 to 1 in
  // half a second. Zero or less falls back to one second and avoids the division.
  durationMultiplier = textDuration > 0 ? 1 / textDuration : 1;
}

Vec3 UITextOverlay::GetScreenPos(Vec3 worldPos) {
  Camera* cam = Camera::main();
  if (!cam) return {};
  Vec3 s = cam->WorldToScreenPoint(worldPos);
  // The factor turns screen pixels into layout units: at 0.5, a point at (800, 600) lands at (400,
  // 300). Depth is dropped.
  float k = UIMainControl::GetScaleFactor();
  return {s.x * k, s.y * k, 0};
}

Text* UITextOverlay::GetUnusedTextOverlay() {
  for (auto& t : textOverlayList)
    if (t && t->text.empty()) return t.get();
  if (textOverlayList.empty() || !textOverlayList[0]) return nullptr;
  Text* t = UI::Clone(textOverlayList[0]->gameObject(), fmt::format("Text {}", textOverlayList.size())).GetComponent<Text>();
  t->text = "";
  t->gameObject().SetActive(false);
  textOverlayList.push_back(t);
  return t;
}

void UITextOverlay::NewTextOverlay(const TextOverlay& o) {
  if (!UIMainControl::EnableTextOverlay()) return;
  Text* txt = GetUnusedTextOverlay();
  if (!txt) return;
  txt->text = o.msg;
  txt->color = o.useColor ? o.color : defaultColor;
  txt->fontSize = std::nearbyint(static_cast<float>(defaultFontSize) * o.scale);  // halves to even
  txt->gameObject().SetLocalPosition(GetScreenPos(o.pos));
  txt->gameObject().SetActive(true);
  // The routine gets the world position, not the screen one, so the text stays over its spot when
  // the camera moves.
  StartRoutine(TextOverlayRoutine(o.pos, txt));
}

Routine UITextOverlay::TextOverlayRoutine(Vec3 pos, Ref<Text> txt) {
  StartRoutine(ZoomEffect(txt->gameObject()));
  Vec3 moved;
  float t = 0;
  while (txt) {
    if (t >= 1) {
      txt->text = "";
      txt->fontSize = static_cast<float>(defaultFontSize);
      txt->gameObject().SetActive(false);
      break;
    }
    // The drift is added after the projection, so it is 7.5 layout units a second at whatever
    // distance the camera stands.
    moved.y += Time::deltaTime() * 7.5f;
    txt->gameObject().SetLocalPosition(GetScreenPos(pos) + moved);
    // Opaque for the first half of its life, then a straight fade: t = 0.75 gives an alpha of 0.5.
    txt->color.a = t <= 0.5f ? 1 : 2 * (1 - t);
    t += Time::deltaTime() * durationMultiplier;
    co_await NextFrame();
  }
}

// Swells to 1.5 times the size in 1/6 of the text's life and shrinks back in 1/4, about 5/12 in
// all. It has to finish before the text is reused, because the next run reads its base from the
// current scale.
Routine UITextOverlay::ZoomEffect(SceneObject textT) {
  float base = textT.localScale().x;
  for (float t = 0; t < 1 && textT; t += Time::deltaTime() * durationMultiplier * 6) {
    float s = (1 + 0.5f * t) * base;
    textT.SetLocalScale({s, s, s});
    co_await NextFrame();
  }
  for (float t = 0; t < 1 && textT; t += Time::deltaTime() * durationMultiplier * 4) {
    float s = (1.5f - 0.5f * t) * base;
    textT.SetLocalScale({s, s, s});
    co_await NextFrame();
  }
  if (textT) textT.SetLocalScale({base, base, base});
}

// ---- health overlays ----

void UIUnitOverlay::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(sliderHP);
  ORV_FIELD(sliderShield);
}

void UIUnitOverlay::SetUnit(Unit* tgtUnit) {
  unit = tgtUnit;
  if (sliderShield) sliderShield->gameObject().SetActive(tgtUnit && tgtUnit->GetFullShield() > 0);
}

void UIUnitOverlay::LateUpdate() {
  SceneObject self = gameObject();
  Unit* u = unit.get();
  // Leaving the manager's list lets later damage bring up an overlay again; clearing the handle
  // returns this one to the pool.
  auto release = [&] {
    if (u) UIUnitOverlayManager::RemoveUnit(u);
    unit = nullptr;
    self.SetActive(false);
  };
  if (!u) {
    unit = nullptr;
    self.SetActive(false);
    return;
  }
  // Both values must be full: a unit at 80 of 100 hit points keeps its overlay even with a whole
  // shield.
  if (u->IsDestroyed() || (u->HP >= u->GetFullHP() && u->shield >= u->GetFullShield())) {
    release();
    return;
  }
  self.SetLocalPosition(UITextOverlay::GetScreenPos(u->gameObject().position() + Vec3{0, 1, 0}));
  if (sliderHP) sliderHP->SetValue(u->GetFullHP() > 0 ? u->HP / u->GetFullHP() : 0);
  // Whether the bar shows was settled in SetUnit, so units without a shield are skipped here.
  if (sliderShield && sliderShield->gameObject().activeSelf())
    sliderShield->SetValue(u->GetFullShield() > 0 ? u->shield / u->GetFullShield() : 0);
}

void UIUnitOverlayManager::DescribeFields(FieldVisitor& v) { ORV_FIELD(unitOverlayList); }

void UIUnitOverlayManager::Awake() {
  // Without a first overlay, instance stays unset and the static calls do nothing.
  ok_ = UI::CheckParts(*this, {{"unitOverlayList", !unitOverlayList.empty() && unitOverlayList[0]}});
  if (!ok_) return;
  instance = this;
  SceneObject src = unitOverlayList[0]->gameObject();
  for (int i = 1; i < 20; ++i) unitOverlayList.push_back(UI::Clone(src).GetComponent<UIUnitOverlay>());
  for (auto& o : unitOverlayList) o->gameObject().SetActive(false);
}
void UIUnitOverlayManager::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}
void UIUnitOverlayManager::OnEnable() {
  Listen(Orvan::onUnitDamagedE, [this](Unit* u) { _OnUnitDamaged(u); });
}
void UIUnitOverlayManager::Start() {
  if (ok_ && !UIMainControl::EnableHPOverlay()) gameObject().SetActive(false);
}

void UIUnitOverlayManager::OnUnitDamaged(Unit* unit) {
  if (instance) instance->_OnUnitDamaged(unit);
}

void UIUnitOverlayManager::_OnUnitDamaged(Unit* unit) {
  if (!ok_ || !unit || !UIMainControl::EnableHPOverlay()) return;
  for (auto& u : unitList)
    if (u.get() == unit) return;
  unitList.push_back(unit);
  int i = GetUnusedUnitOverlayIndex();
  UIUnitOverlay* o = unitOverlayList[static_cast<size_t>(i)].get();
  // The unit is bound before the object is switched on, since LateUpdate hides an overlay that has
  // no unit.
  o->SetUnit(unit);
  o->gameObject().SetActive(true);
}

void UIUnitOverlayManager::RemoveUnit(Unit* unit) {
  if (!instance) return;
  auto& l = instance->unitList;
  // Handles of units that are already gone are swept out on the same pass.
  l.erase(std::remove_if(l.begin(), l.end(), [&](const Ref<Unit>& u) { return !u || u.get() == unit; }), l.end());
}

int UIUnitOverlayManager::GetUnusedUnitOverlayIndex() {
  for (size_t i = 0; i < unitOverlayList.size(); ++i)
    if (unitOverlayList[i] && !unitOverlayList[i]->unit) return static_cast<int>(i);
  SceneObject src = unitOverlayList[0]->gameObject();
  unitOverlayList.push_back(UI::Clone(src).GetComponent<UIUnitOverlay>());
  return static_cast<int>(unitOverlayList.size()) - 1;
}

}  // namespace orvan
