// A layout's own arrangement for a screen held upright (a phone in portrait): the values an
// element takes while the screen is taller than it is wide, given next to its other components
// and left out where they stay as they are. The element goes back to its own values when the
// screen turns wide again.
//   {"type": "PortraitLayout", "position": [8, -100, 0], "size": [280, 272], "columns": 3}
// Widget: position, anchorMin, anchorMax, pivot, size; Text: fontSize; LayoutGroup: kind
// ("Horizontal", "Vertical", "Grid"), cellSize, columns, spacing; Scaler: referenceResolution,
// matchWidthOrHeight.
#pragma once

#include <string>
#include <vector>

#include "core/common.h"

namespace orvan {

class PortraitLayout : public Component {
  ORV_COMPONENT(PortraitLayout, Component)
  std::vector<float> position, anchorMin, anchorMax, pivot, size, cellSize, referenceResolution;
  float fontSize = 0;             // 0: as it is
  std::string kind;               // "": as it is
  int columns = -1;               // -1: as it is
  float spacing = -1;             // -1: as it is
  float matchWidthOrHeight = -1;  // -1: as it is

  static bool IsPortrait() { return Screen::height() > Screen::width(); }

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override { Apply(); }
  // Takes the element's values as its wide ones and applies the portrait ones if the screen is
  // upright (Awake does; code that fills the fields in after adding the component calls it).
  void Apply();
  // The element's own (wide) local position, set by code that places the element: kept while
  // the screen is upright unless the portrait values give a position of their own.
  void SetWidePosition(Vec3 p);
  // Puts an element at its own (wide) local position `p` (far off to hide it): through its
  // portrait layout when it has one, so that turning the screen keeps it there.
  static void Place(SceneObject o, Vec3 p);
  void Update() override;

 private:
  struct Values {
    Vec3 position;
    Vec2 anchorMin, anchorMax, pivot, size, cellSize, referenceResolution;
    float fontSize = 0, spacing = 0, matchWidthOrHeight = 0;
    int columns = 0;
    plat::LayoutKind kind = plat::LayoutKind::Horizontal;
  };
  Values Read() const;
  void Write(const Values& v);
  Values Portrait(const Values& wide) const;
  Values wide_;
  bool portrait_ = false;
  bool reported_ = false;
};

}  // namespace orvan
