/*
 * Switches an element between its own wide values and a portrait set laid over them. Read takes a
 * snapshot from the element's components, Portrait copies it and replaces what the fields give,
 * and Write puts a set back on the element. The snapshot in wide_ has to be taken while the
 * element shows its wide values, or portrait values would be kept as its own; Apply and Update
 * follow that order, and portrait_ tells which set is on.
 */
#include "ui/portrait_layout.h"

#include <fmt/format.h>

namespace orvan {

ORV_REGISTER_COMPONENT(PortraitLayout);

void PortraitLayout::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(position);
  ORV_FIELD(anchorMin);
  ORV_FIELD(anchorMax);
  ORV_FIELD(pivot);
  ORV_FIELD(size);
  ORV_FIELD(fontSize);
  ORV_FIELD(kind);
  ORV_FIELD(cellSize);
  ORV_FIELD(columns);
  ORV_FIELD(spacing);
  ORV_FIELD(referenceResolution);
  ORV_FIELD(matchWidthOrHeight);
}

// Values of a component the element lacks stay at their defaults; Write skips the same components,
// so these defaults are not applied.
PortraitLayout::Values PortraitLayout::Read() const {
  Values v;
  SceneObject o = gameObject();
  v.position = o.localPosition();
  if (const Widget* w = o.GetComponent<Widget>()) {
    v.anchorMin = w->anchorMin;
    v.anchorMax = w->anchorMax;
    v.pivot = w->pivot;
    v.size = w->size;
  }
  if (const Text* t = o.GetComponent<Text>()) v.fontSize = t->fontSize;
  if (const auto* g = o.GetComponent<plat::LayoutGroup>()) {
    v.kind = g->kind;
    v.cellSize = g->cellSize;
    v.columns = g->columns;
    v.spacing = g->spacing;
  }
  if (const auto* s = o.GetComponent<plat::Scaler>()) {
    v.referenceResolution = s->referenceResolution;
    v.matchWidthOrHeight = s->matchWidthOrHeight;
  }
  return v;
}

void PortraitLayout::Write(const Values& v) {
  SceneObject o = gameObject();
  o.SetLocalPosition(v.position);
  if (Widget* w = o.GetComponent<Widget>()) {
    w->anchorMin = v.anchorMin;
    w->anchorMax = v.anchorMax;
    w->pivot = v.pivot;
    w->size = v.size;
  }
  if (Text* t = o.GetComponent<Text>()) t->fontSize = v.fontSize;
  if (auto* g = o.GetComponent<plat::LayoutGroup>()) {
    g->kind = v.kind;
    g->cellSize = v.cellSize;
    g->columns = v.columns;
    g->spacing = v.spacing;
  }
  if (auto* s = o.GetComponent<plat::Scaler>()) {
    s->referenceResolution = v.referenceResolution;
    s->matchWidthOrHeight = v.matchWidthOrHeight;
  }
}

PortraitLayout::Values PortraitLayout::Portrait(const Values& wide) const {
  Values v = wide;
  std::vector<std::string> bad;
  // An empty list keeps the wide value silently, two numbers replace it, and a list of another
  // length is noted in bad and also keeps the wide value.
  auto vec2 = [&](const std::vector<float>& f, Vec2& out, const char* name) {
    if (f.empty()) return;
    if (f.size() != 2) bad.push_back(name);
    else out = {f[0], f[1]};
  };
  if (!position.empty()) {
    // Two numbers set z to 0 rather than keep the wide z: [8, -100] becomes (8, -100, 0).
    if (position.size() == 2 || position.size() == 3) v.position = {position[0], position[1], position.size() == 3 ? position[2] : 0};
    else bad.push_back("position");
  }
  vec2(anchorMin, v.anchorMin, "anchorMin");
  vec2(anchorMax, v.anchorMax, "anchorMax");
  vec2(pivot, v.pivot, "pivot");
  vec2(size, v.size, "size");
  vec2(cellSize, v.cellSize, "cellSize");
  vec2(referenceResolution, v.referenceResolution, "referenceResolution");
  if (fontSize > 0) v.fontSize = fontSize;
  // Zero counts as given from here on, unlike for fontSize, because the unset mark is -1.
  if (columns >= 0) v.columns = columns;
  if (spacing >= 0) v.spacing = spacing;
  if (matchWidthOrHeight >= 0) v.matchWidthOrHeight = matchWidthOrHeight;
  if (kind == "Horizontal") v.kind = plat::LayoutKind::Horizontal;
  else if (kind == "Vertical") v.kind = plat::LayoutKind::Vertical;
  else if (kind == "Grid") v.kind = plat::LayoutKind::Grid;
  else if (!kind.empty()) bad.push_back("kind");
  // Apply sets reported_ at its end, so bad fields are named once and not again at each turn of
  // the screen.
  if (!bad.empty() && !reported_)
    for (const std::string& b : bad)
      Log::Warning(fmt::format("interface: the portrait {} of \"{}\" is not usable; it keeps its own", b,
                               std::string(gameObject().name())));
  return v;
}

void PortraitLayout::Apply() {
  // On a repeated call the element may be showing portrait values; the wide ones go back first so
  // that Read does not take the portrait ones for wide.
  if (portrait_) Write(wide_);
  wide_ = Read();
  portrait_ = IsPortrait();
  if (portrait_) Write(Portrait(wide_));
  reported_ = true;
}

void PortraitLayout::SetWidePosition(Vec3 p) {
  wide_.position = p;
  if (!portrait_ || position.empty()) gameObject().SetLocalPosition(p);
}

void PortraitLayout::Place(SceneObject o, Vec3 p) {
  if (auto* layout = o.GetComponent<PortraitLayout>()) layout->SetWidePosition(p);
  else o.SetLocalPosition(p);
}

void PortraitLayout::Update() {
  // A phone turned over: the element takes the values of the new orientation.
  const bool now = IsPortrait();
  if (now == portrait_) return;
  if (now) {
    // Read again because other code may have changed the element since the last snapshot. Changes
    // made directly while upright are lost when wide_ is written back, which is why positions go
    // through SetWidePosition.
    wide_ = Read();
    Write(Portrait(wide_));
  } else {
    Write(wide_);
  }
  portrait_ = now;
}

}  // namespace orvan
