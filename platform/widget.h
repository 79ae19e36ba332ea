// The interface's retained widget tree, as data on scene objects: every element has a Widget
// (its rectangle: anchors, pivot and size, placed by its parent's rectangle or layout group);
// images, text labels, buttons, sliders, groups, layout groups and scalers are components next
// to it. Widgets::Layout() places the tree on the screen and lists what is drawn, in order;
// Widgets::ProcessPointers() casts the mouse and each finger into it and sends pointer enter,
// exit, down, up and click to the elements. Backends draw the list (platform/backend.h); the
// headless backend records it, so tests read what a player sees.
//
// Positions: an element's local position (x, y) is its pivot's offset from its anchor point in
// interface units; the root's Scaler turns units into screen pixels.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/fields.h"
#include "platform/live_list.h"
#include "platform/math.h"
#include "platform/scene_object.h"

namespace plat {

class Font;

// Where a text sits in its rectangle, and where a layout group puts its children.
enum class Align { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Widget : public Component {
  ORV_COMPONENT(Widget, Component)
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 size{100, 100};  // units added to the anchors' span (the whole size when the anchors meet)

  // Worked out by Widgets::Layout(): the rectangle in screen pixels (bottom-left origin), the
  // pixels per unit, and what the enclosing groups make of the element.
  Rect rect;
  float scale = 1;
  float alpha = 1;
  bool interactable = true;
  bool blocksPointer = true;
  bool shown = false;  // laid out this frame (active, inside an active tree)

  void DescribeFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  // The nearest Widget above this one, or null for a root.
  Widget* ParentWidget() const;

 private:
  friend class Widgets;
  LiveListSlot listed_;
};

enum class FillMethod { None, Horizontal, Vertical, Radial };

// A coloured rectangle (or a sprite), optionally only partly filled: from the left (Horizontal),
// from the bottom (Vertical) or clockwise from the top (Radial), by fillAmount from 0 to 1.
class Image : public Component {
  ORV_COMPONENT(Image, Component)
  Color color;
  std::string sprite;  // texture asset path; empty: the plain colour
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;
  bool raycastTarget = true;  // catches the pointer
  void DescribeFields(FieldVisitor& v) override;
};

// One line of a laid-out text: bytes [begin, end) of the string and its width in pixels.
struct TextLine {
  size_t begin = 0, end = 0;
  float width = 0;
};

// A text label in its element's rectangle.
class Text : public Component {
  ORV_COMPONENT(Text, Component)
  std::string text;
  float fontSize = 18;  // units
  Color color;
  Align alignment = Align::MiddleCenter;
  bool wrap = true;
  bool shadow = true;       // a dark copy behind the glyphs, for legibility over the world
  bool shrinkToFit = true;  // a text that would not fit is drawn smaller instead of clipped
  bool raycastTarget = false;

  float pixelSize = 0;  // the size drawn this frame, worked out by Widgets::Layout()
  void DescribeFields(FieldVisitor& v) override;
  // The lines of `text` at `pixels` in a box `width` pixels wide. Clears `out`.
  void Lines(const Font& font, float pixels, float width, std::vector<TextLine>& out) const;
};

// Something that hears the pointer. Pointer ids: -1 the mouse, 0 and up a finger.
class PointerTarget : public Component {
  ORV_COMPONENT(PointerTarget, Component)
  virtual void OnPointerEnter(int pointerId) {}
  virtual void OnPointerExit(int pointerId) {}
  virtual void OnPointerDown(int pointerId) {}
  virtual void OnPointerUp(int pointerId) {}
  // Down and up on this element with the same pointer.
  virtual void OnPointerClick(int pointerId) {}
  // The pointer moved while pressed on this element (sliders).
  virtual void OnPointerDrag(int pointerId, Vec2 screenPos) {}
  // Whether the element stops the pointer (a display-only slider lets it through).
  virtual bool CatchesPointer() const { return true; }
};

// An event of a component: a copy of the component starts with no listeners.
template <class... Args>
class OwnSignal : public Signal<Args...> {
 public:
  OwnSignal() = default;
  OwnSignal(const OwnSignal&) : Signal<Args...>() {}
  OwnSignal& operator=(const OwnSignal&) = delete;
};

// Focused: the game controller's focus is on the button (Widgets::focused()).
enum class ButtonState { Normal, Hover, Pressed, Disabled, Focused };

// Tints its element's Image by state and raises onClick when clicked while interactable.
class Button : public PointerTarget {
  ORV_COMPONENT(Button, PointerTarget)
  bool interactable = true;
  Color normalColor{1, 1, 1, 1};
  Color hoverColor{0.85f, 0.92f, 1, 1};
  Color pressedColor{0.65f, 0.7f, 0.8f, 1};
  Color disabledColor{0.55f, 0.55f, 0.55f, 0.6f};
  Color focusColor{0.85f, 0.92f, 1, 1};  // with an outline around the button

  ButtonState state() const;
  // The tint of the element's image this frame.
  Color tint() const;
  Sink<>& onClick() { return onClick_; }
  // What a press does when a controller or a test presses the button without a pointer.
  void Press();

  void DescribeFields(FieldVisitor& v) override;
  void OnPointerEnter(int id) override;
  void OnPointerExit(int id) override;
  void OnPointerDown(int id) override;
  void OnPointerUp(int id) override;
  void OnPointerClick(int id) override;
  void OnDisable() override;

 private:
  friend class Widgets;
  int hovering_ = 0;
  int pressing_ = 0;
  bool focused_ = false;
  OwnSignal<> onClick_;
};

// A value between min and max set by dragging along the element; `fill` (a child element)
// stretches to the value.
class Slider : public PointerTarget {
  ORV_COMPONENT(Slider, PointerTarget)
  float minValue = 0, maxValue = 1, value = 0;
  bool interactable = true;
  SceneObject fill;
  void SetValue(float v);
  float normalizedValue() const;
  Sink<float>& onValueChanged() { return onValueChanged_; }
  void DescribeFields(FieldVisitor& v) override;
  void OnPointerDown(int id) override;
  void OnPointerDrag(int id, Vec2 p) override;
  bool CatchesPointer() const override { return interactable; }

 private:
  void SetFromPointer(Vec2 p);
  OwnSignal<float> onValueChanged_;
};

// Alpha, interactability and pointer blocking for an element and everything inside it.
class WidgetGroup : public Component {
  ORV_COMPONENT(WidgetGroup, Component)
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  void DescribeFields(FieldVisitor& v) override;
};

enum class LayoutKind { Horizontal, Vertical, Grid };

// Places the active children one after another (or in a grid of cellSize cells), each at its
// own size, from the group's padded corner given by childAlignment.
class LayoutGroup : public Component {
  ORV_COMPONENT(LayoutGroup, Component)
  LayoutKind kind = LayoutKind::Horizontal;
  Vec2 padding{0, 0};  // units on each side (x: left and right, y: top and bottom)
  float spacing = 0;
  Vec2 cellSize{100, 100};
  int columns = 0;  // grid: fixed number of columns; 0: as many as fit
  Align childAlignment = Align::UpperLeft;
  void DescribeFields(FieldVisitor& v) override;
};

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

// On a root element: how interface units become pixels. Constant pixel size: scaleFactor pixels
// per unit (times the screen's own pixel scale); scale with screen size: the screen measured
// against referenceResolution, width and height blended by matchWidthOrHeight (0 width, 1 height).
class Scaler : public Component {
  ORV_COMPONENT(Scaler, Component)
  ScaleMode mode = ScaleMode::ScaleWithScreenSize;
  float scaleFactor = 1;
  Vec2 referenceResolution{1280, 720};
  float matchWidthOrHeight = 0.5f;
  int sortOrder = 0;  // roots with a higher order are drawn over lower ones
  float PixelsPerUnit() const;
  void DescribeFields(FieldVisitor& v) override;
};

// The whole tree, class-wide.
class Widgets {
 public:
  // Places every active widget and lists the drawn ones (back to front).
  static void Layout();
  // Layout, then the mouse and each finger of the current input: hover, press, release and
  // click events, and the pointer-over-interface flags of the input state.
  static void ProcessPointers();
  // Visible elements in drawing order, as of the last Layout. Valid until the next Layout.
  static std::span<Widget* const> drawList();
  // The frontmost element at a screen point that catches the pointer, or null.
  static Widget* Raycast(Vec2 screenPos);
  static bool IsPointerOver(int pointerId);
  // Every active element (any order); the backends read drawList().
  static std::span<Widget* const> all();

  // Game controller navigation, run by ProcessPointers: the d-pad (and the first stick, while
  // stick navigation is on) moves a focus to the nearest button in that direction among those
  // the pointer could press now (shown, interactable, not covered); A presses the focused
  // button, or clicks where the mouse pointer is when nothing has the focus. Moving the mouse
  // or touching the screen drops the focus.
  static Button* focused();
  // The pointer id that the focus's enter, exit, down, up and click events carry.
  static constexpr int kControllerPointer = -2;
  // Focuses `b` (null: none).
  static void SetFocus(Button* b);
  // Moves the focus one step (x, y: -1, 0 or 1; y up); the first step focuses the top-left button.
  static void MoveFocus(Vec2 direction);
  // Whether the first stick moves the focus too (a level turns it off while the stick pans the camera).
  static void SetStickNavigation(bool on);
  // The buttons the focus can go to, in drawing order.
  static void FocusCandidates(std::vector<Button*>& out);
};

}  // namespace plat
