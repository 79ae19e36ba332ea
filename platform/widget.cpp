/*
 * Lays out the tree of interface elements and turns mouse, touch and controller input into enter,
 * exit, down, drag, up and click calls on pointer targets. ProcessPointers runs Layout first,
 * because Raycast and FocusCandidates read the rectangles and the draw list it leaves behind; the
 * controller is handled next, then the fingers or the mouse. Layout starts at the root widgets and
 * recurses through Place and PlaceChildren, handing scale, alpha and the interaction flags down.
 * Everything shares one TreeState, and handlers may change it in the middle of a call, so the code
 * looks pointer states up again by id instead of holding references.
 */
#include "platform/widget.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/screen.h"

// The values must stay in this row-by-row order: AlignX and AlignY compute with the number itself.
ORV_ENUM_NAMES(plat::Align,
               ({"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft",
                 "LowerCenter", "LowerRight"}),
               ({0, 1, 2, 3, 4, 5, 6, 7, 8}));
ORV_ENUM_NAMES(plat::FillMethod, ({"None", "Horizontal", "Vertical", "Radial"}), ({0, 1, 2, 3}));
ORV_ENUM_NAMES(plat::LayoutKind, ({"Horizontal", "Vertical", "Grid"}), ({0, 1, 2}));
ORV_ENUM_NAMES(plat::ScaleMode, ({"ConstantPixelSize", "ScaleWithScreenSize"}), ({0, 1}));

namespace plat {

ORV_REGISTER_COMPONENT(Widget);
ORV_REGISTER_COMPONENT(Image);
ORV_REGISTER_COMPONENT(Text);
ORV_REGISTER_COMPONENT(Button);
ORV_REGISTER_COMPONENT(Slider);
ORV_REGISTER_COMPONENT(WidgetGroup);
ORV_REGISTER_COMPONENT(LayoutGroup);
ORV_REGISTER_COMPONENT(Scaler);

namespace {

struct PointerState {
  // -1 is the mouse and 0 or more is a finger; ProcessPointers drops only finger entries once
  // their touch is gone.
  int id = -1;
  bool over = false;
  std::vector<ObjId> hovered;  // objects with pointer targets under the pointer, innermost first
  ObjId pressed;               // where the pointer went down
  // Position at the end of the previous Track; a drag is sent only when the pointer has moved from
  // it.
  Vec2 last;
};

struct FocusState {
  ObjId button;
  bool stick = true;       // the first stick navigates
  Vec2 stickDir;           // the direction the stick is held in (0 when centred)
  float repeatIn = 0;      // seconds until a held stick steps again
  bool aClicks = false;    // A is down as a mouse click
  // Starts far off any screen, so the first mouse position read does not count as a movement and
  // drop the focus.
  Vec2 lastMouse{-1e9f, -1e9f};
  SceneObject frame;       // the outline drawn around the focused button
};

struct TreeState {
  FocusState focus;
  LiveList<Widget> widgets;
  std::vector<Widget*> drawList;
  std::vector<Widget*> roots;
  std::vector<PointerState> pointers;
  // Scratch for FitText, kept here so its memory is reused from one text to the next.
  std::vector<TextLine> lines;
};
TreeState& Tree() {
  static auto* s = new TreeState();  // never destroyed: widgets leave it as they go
  return *s;
}
// The widget list is left alone, since widgets take themselves out of it in OnDisable.
ORV_ON_ENGINE_RESET("interface pointers", [] {
  Tree().pointers.clear();
  Tree().drawList.clear();
  Tree().focus = {};
});

// Turns the nine alignments into fractions, 0 at the left or bottom and 1 at the right or top.
// LowerCenter is 7: 7 % 3 = 1 gives x 0.5, and 7 / 3 = 2 gives y 0.
float AlignX(Align a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
float AlignY(Align a) { return 1.0f - static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

void Place(Widget* w, float s, float alpha, bool interactable, bool blocks);

void PlaceChildAt(Widget* c, Rect r, float s, float alpha, bool interactable, bool blocks) {
  // The rectangle must be set before Place, which fits the text and the children into it.
  c->rect = r;
  Place(c, s, alpha, interactable, blocks);
}

void PlaceChildren(Widget* w, float s, float alpha, bool interactable, bool blocks) {
  ObjectNode* n = w->node();
  const LayoutGroup* lg = w->gameObject().GetComponent<LayoutGroup>();
  if (lg && !lg->enabled()) lg = nullptr;
  // One buffer serves the whole recursion: each level appends its children after `mark` and cuts
  // them off again at the end. Entries are reached by index because a deeper level may make the
  // buffer grow and move.
  static thread_local std::vector<Widget*> kids;
  size_t mark = kids.size();
  for (ObjectNode* cn : n->children) {
    // A child skipped here, or one without an enabled Widget, takes its whole subtree out of the
    // layout.
    if (!cn->activeSelf || cn->destroyed) continue;
    Widget* cw = SceneObject(cn->id).GetComponent<Widget>();
    if (cw && cw->enabled()) kids.push_back(cw);
  }
  const Rect R = w->rect;
  if (!lg) {
    for (size_t i = mark; i < kids.size(); ++i) {
      Widget* c = kids[i];
      ObjectNode* cn = c->node();
      // The anchors span a part of the parent, size adds to that span, and localPosition shifts
      // the pivot point. Parent x 100, width 400, both anchors and the pivot at 0.5, size 80,
      // scale 2, position 10: the anchors meet at 300, the width is 160, the pivot lands on 320
      // and the left edge on 240.
      float ax0 = R.x + c->anchorMin.x * R.width, ax1 = R.x + c->anchorMax.x * R.width;
      float ay0 = R.y + c->anchorMin.y * R.height, ay1 = R.y + c->anchorMax.y * R.height;
      // localScale stretches this rectangle only; the scale passed on to the grandchildren stays
      // `s`.
      float width = (ax1 - ax0) + c->size.x * s * cn->localScale.x;
      float height = (ay1 - ay0) + c->size.y * s * cn->localScale.y;
      float px = ax0 + (ax1 - ax0) * c->pivot.x + cn->localPosition.x * s;
      float py = ay0 + (ay1 - ay0) * c->pivot.y + cn->localPosition.y * s;
      PlaceChildAt(c, {px - c->pivot.x * width, py - c->pivot.y * height, width, height}, s, alpha, interactable, blocks);
    }
  } else {
    // In a layout group the children's anchors, pivot, localPosition and localScale play no part;
    // their order and their size (in a grid the cell size) decide.
    const float padX = lg->padding.x * s, padY = lg->padding.y * s, sp = lg->spacing * s;
    Rect in{R.x + padX, R.y + padY, std::max(0.0f, R.width - 2 * padX), std::max(0.0f, R.height - 2 * padY)};
    const size_t count = kids.size() - mark;
    const float fx = AlignX(lg->childAlignment), fy = AlignY(lg->childAlignment);
    if (lg->kind == LayoutKind::Grid) {
      float cw = lg->cellSize.x * s, ch = lg->cellSize.y * s;
      // With no column count given, as many columns as fit: n cells need n - 1 gaps, hence the
      // extra spacing in the numerator. Width 320, cells of 100, spacing 10: 330 / 110 = 3
      // columns. There is at least one, however narrow the area.
      int cols = lg->columns > 0 ? lg->columns : std::max(1, static_cast<int>(std::floor((in.width + sp) / (cw + sp))));
      // Rounded up, so 7 children in 3 columns take (7 + 2) / 3 = 3 rows.
      int rows = static_cast<int>((count + cols - 1) / cols);
      int usedCols = std::min<int>(cols, static_cast<int>(count));
      float bw = usedCols * cw + std::max(0, usedCols - 1) * sp, bh = rows * ch + std::max(0, rows - 1) * sp;
      // The block of cells is aligned as a whole, so a last row that is not full still starts at
      // the left. y grows upwards, so rows are counted down from `top`.
      float x0 = in.x + (in.width - bw) * fx, top = in.y + in.height - (in.height - bh) * (1 - fy);
      for (size_t i = 0; i < count; ++i) {
        int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
        PlaceChildAt(kids[mark + i], {x0 + col * (cw + sp), top - (row + 1) * ch - row * sp, cw, ch}, s, alpha,
                     interactable, blocks);
      }
    } else {
      const bool horizontal = lg->kind == LayoutKind::Horizontal;
      // Length of the row or column, with a gap before each child but the first.
      float total = 0;
      for (size_t i = 0; i < count; ++i) {
        Widget* c = kids[mark + i];
        total += (horizontal ? c->size.x : c->size.y) * s + (i ? sp : 0);
      }
      // A row starts at its left edge and a column at its top edge. Two children of 100 with
      // spacing 20 in a width of 300, centred: total 220, so the first starts 40 in and the second
      // 160 in.
      float cursor = horizontal ? in.x + (in.width - total) * fx : in.y + in.height - (in.height - total) * (1 - fy);
      for (size_t i = 0; i < count; ++i) {
        Widget* c = kids[mark + i];
        float w2 = c->size.x * s, h2 = c->size.y * s;
        Rect r;
        if (horizontal) {
          // Across the row the child keeps its own size and is only aligned, not stretched.
          r = {cursor, in.y + (in.height - h2) * fy, w2, h2};
          cursor += w2 + sp;
        } else {
          r = {in.x + (in.width - w2) * fx, cursor - h2, w2, h2};
          cursor -= h2 + sp;
        }
        PlaceChildAt(c, r, s, alpha, interactable, blocks);
      }
    }
  }
  // Gives the buffer back as the calling level left it, which is still going through its own part.
  kids.resize(mark);
}

// Shrinks the text by 12% at a time until its lines fit the rectangle, give or take half a pixel.
// It stops after 12 steps or once the size is 6 pixels or less, so text that starts at 100 pixels
// ends no smaller than about 21.6 and may still overflow.
void FitText(Text* t, const Rect& r, float s) {
  float px = std::max(1.0f, t->fontSize * s);
  if (t->shrinkToFit) {
    const Font& f = Font::Default();
    auto& lines = Tree().lines;
    for (int tries = 0; tries < 12 && px > 6; ++tries) {
      t->Lines(f, px, r.width, lines);
      float widest = 0;
      for (auto& l : lines) widest = std::max(widest, l.width);
      if (widest <= r.width + 0.5f && f.lineHeight(px) * lines.size() <= r.height + 0.5f) break;
      px *= 0.88f;
    }
  }
  t->pixelSize = px;
}

void Place(Widget* w, float s, float alpha, bool interactable, bool blocks) {
  SceneObject o = w->gameObject();
  if (const WidgetGroup* g = o.GetComponent<WidgetGroup>(); g && g->enabled()) {
    // Groups can only restrict what they are given: alphas multiply (0.5 inside 0.5 gives 0.25),
    // and a flag an ancestor turned off stays off below it.
    alpha *= g->alpha;
    interactable = interactable && g->interactable;
    blocks = blocks && g->blocksRaycasts;
  }
  w->scale = s;
  w->alpha = alpha;
  w->interactable = interactable;
  w->blocksPointer = blocks;
  w->shown = true;
  if (Text* t = o.GetComponent<Text>(); t && t->enabled()) FitText(t, w->rect, s);
  // Added before its children, so a parent is drawn beneath them and Raycast, walking backwards,
  // meets the children first.
  Tree().drawList.push_back(w);
  PlaceChildren(w, s, alpha, interactable, blocks);
}

// A widget with none of these lets the pointer through to whatever lies behind it, even where its
// rectangle covers it.
bool CatchesPointer(const Widget* w) {
  SceneObject o = w->gameObject();
  if (const Image* i = o.GetComponent<Image>(); i && i->enabled() && i->raycastTarget) return true;
  if (const Text* t = o.GetComponent<Text>(); t && t->enabled() && t->raycastTarget) return true;
  if (const PointerTarget* p = o.GetComponent<PointerTarget>(); p && p->enabled() && p->CatchesPointer()) return true;
  return false;
}

// The objects from `w` up to its root that have pointer targets.
void TargetChain(Widget* w, std::vector<ObjId>& out) {
  out.clear();
  for (ObjectNode* n = w ? w->node() : nullptr; n; n = n->parent) {
    if (SceneObject(n->id).GetComponent<PointerTarget>()) out.push_back(n->id);
    // The climb stops at the first object that is not a widget; a pointer target on that object
    // still counts, as the test comes after the push.
    if (!SceneObject(n->id).GetComponent<Widget>()) break;
  }
}

template <class Fn>
void SendTo(ObjId id, Fn&& fn) {
  // Collected first: a handler may add components to the object.
  static thread_local std::vector<Ref<PointerTarget>> targets;
  // A handler may cause another SendTo, which appends after this call's entries and trims back to
  // them, so the entries are reached by index.
  size_t mark = targets.size();
  if (const auto* comps = SceneObject(id).Components())
    for (auto& c : *comps)
      if (c->Type().IsA(TypeOf<PointerTarget>())) targets.push_back(static_cast<PointerTarget*>(c.get()));
  for (size_t i = mark; i < targets.size(); ++i) {
    // Checked just before the call, because an earlier handler may have disabled or destroyed this
    // target.
    PointerTarget* t = targets[i].get();
    if (t && t->isActiveAndEnabled()) fn(*t);
  }
  targets.resize(mark);
}

// Finds the pointer's state or makes a new one. The reference holds only until the vector next
// grows or loses an entry, which is why callers ask again after running handlers.
PointerState& StateFor(int id) {
  for (auto& p : Tree().pointers)
    if (p.id == id) return p;
  Tree().pointers.push_back({});
  Tree().pointers.back().id = id;
  return Tree().pointers.back();
}

// Handles one pointer for one pass, in a fixed order: exits, enters, then down or drag, then up
// and click.
void Track(int id, Vec2 pos, bool down, bool held, bool up, bool cancel) {
  Widget* hit = Widgets::Raycast(pos);
  std::vector<ObjId> chain;
  TargetChain(hit, chain);
  PointerState& ps = StateFor(id);
  ps.over = hit != nullptr;
  // Exits, then enters, by difference of the chains.
  std::vector<ObjId> old = ps.hovered;
  // Objects in both chains hear nothing: moving from a button to the panel around it ends the
  // hover on the button but not on the panel. The loops run over local copies, which handlers
  // cannot change.
  for (ObjId o : old)
    if (std::find(chain.begin(), chain.end(), o) == chain.end()) SendTo(o, [&](PointerTarget& t) { t.OnPointerExit(id); });
  for (ObjId o : chain)
    if (std::find(old.begin(), old.end(), o) == old.end()) SendTo(o, [&](PointerTarget& t) { t.OnPointerEnter(id); });
  StateFor(id).hovered = chain;
  if (down) {
    // A press goes to the innermost target only, while hovering reaches its ancestors too.
    ObjId target = chain.empty() ? ObjId{} : chain.front();
    StateFor(id).pressed = target;
    if (target) SendTo(target, [&](PointerTarget& t) { t.OnPointerDown(id); });
  } else if (held) {
    PointerState& p = StateFor(id);
    // Drags go to the object that was pressed, even after the pointer has left it, so a slider
    // keeps following.
    if (p.pressed && (pos.x != p.last.x || pos.y != p.last.y))
      SendTo(p.pressed, [&](PointerTarget& t) { t.OnPointerDrag(id, pos); });
  }
  if (up || cancel) {
    ObjId pressed = StateFor(id).pressed;
    // Cleared before the handlers run, so they find the press already over.
    StateFor(id).pressed = {};
    if (pressed) {
      SendTo(pressed, [&](PointerTarget& t) { t.OnPointerUp(id); });
      // A click needs the release to land on the same innermost target as the press; a cancelled
      // touch gets its up but no click.
      if (!cancel && !chain.empty() && chain.front() == pressed)
        SendTo(pressed, [&](PointerTarget& t) { t.OnPointerClick(id); });
    }
  }
  StateFor(id).last = pos;
}

}  // namespace

// ---- components ----

void Widget::DescribeFields(FieldVisitor& v) {
  // Layout results such as rect, scale and alpha are not described here, since each layout pass
  // works them out again.
  ORV_FIELD(anchorMin);
  ORV_FIELD(anchorMax);
  ORV_FIELD(pivot);
  ORV_FIELD(size);
}
void Widget::OnEnable() { Tree().widgets.Add(this, listed_); }
void Widget::OnDisable() {
  Tree().widgets.Remove(listed_);
  // The draw list may still hold this widget until the next layout; with `shown` off, Raycast and
  // FocusCandidates pass over it.
  shown = false;
}
// Looks at the direct parent only: a plain object between two widgets makes the lower one a root,
// laid out against the screen. A disabled parent Widget is still returned.
Widget* Widget::ParentWidget() const {
  ObjectNode* n = node();
  return (n && n->parent) ? SceneObject(n->parent->id).GetComponent<Widget>() : nullptr;
}

void Image::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(color);
  ORV_FIELD(sprite);
  ORV_FIELD(fillMethod);
  ORV_FIELD(fillAmount);
  ORV_FIELD(raycastTarget);
}

void Text::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(text);
  ORV_FIELD(fontSize);
  ORV_FIELD(color);
  ORV_FIELD(alignment);
  ORV_FIELD(wrap);
  ORV_FIELD(shadow);
  ORV_FIELD(shrinkToFit);
  ORV_FIELD(raycastTarget);
}

// Splits the text into byte ranges with their widths in pixels, breaking at the last space where
// there is one. "ab cd" with advances of 10 and a width of 45: "d" would reach 50, so bytes 0 to 2
// become a line of width 20, and "c" carries on at byte 3 with width 10. Empty text gives no
// lines.
void Text::Lines(const Font& font, float pixels, float width, std::vector<TextLine>& out) const {
  out.clear();
  // Glyph advances are stored for the bake size and scaled to the wanted one.
  const float k = pixels / Font::kBakeSize;
  TextLine line;
  size_t lastSpace = std::string::npos;
  float widthAtSpace = 0;
  for (size_t i = 0; i < text.size();) {
    // NextCodepoint moves `i` past the whole character, which can be several bytes; `at` keeps
    // where it began.
    size_t at = i;
    uint32_t cp = Font::NextCodepoint(text, i);
    if (cp == '\n') {
      line.end = at;
      out.push_back(line);
      // A new line starts after the break, so text that ends in a newline gets an empty last line.
      line = {i, i, 0};
      lastSpace = std::string::npos;
      continue;
    }
    float adv = font.GlyphFor(cp).advance * k;
    // The last condition keeps at least one glyph on a line; without it a glyph wider than the box
    // would leave an empty line before itself.
    if (wrap && line.width + adv > width && at > line.begin) {
      if (cp == ' ') {  // the space ends the line and is dropped
        line.end = at;
        out.push_back(line);
        line = {i, i, 0};
        lastSpace = std::string::npos;
        continue;
      }
      if (lastSpace != std::string::npos) {
        TextLine done{line.begin, lastSpace, widthAtSpace};
        out.push_back(done);
        line.begin = lastSpace + 1;
        // What follows the space is already measured, so the new line keeps that width less the
        // finished part and the space.
        line.width -= widthAtSpace + font.GlyphFor(' ').advance * k;
        lastSpace = std::string::npos;
      } else {
        // A word longer than the line has no space to break at and is cut before this glyph.
        line.end = at;
        out.push_back(line);
        line = {at, at, 0};
      }
    }
    if (cp == ' ') {
      lastSpace = at;
      // Taken before the space is added, so a line broken here does not count the space in its
      // width.
      widthAtSpace = line.width;
    }
    line.width += adv;
    line.end = i;
  }
  line.end = text.size();
  if (!text.empty()) out.push_back(line);
}

// The first match wins, so the order matters. Focus must come before hover, because SetFocus also
// sends an enter that raises the hover count. The widget's own flag carries what its groups
// allowed at the last layout.
ButtonState Button::state() const {
  const Widget* w = GetComponent<Widget>();
  if (!interactable || (w && !w->interactable)) return ButtonState::Disabled;
  if (pressing_ > 0) return ButtonState::Pressed;
  if (focused_) return ButtonState::Focused;
  if (hovering_ > 0) return ButtonState::Hover;
  return ButtonState::Normal;
}
Color Button::tint() const {
  switch (state()) {
    case ButtonState::Hover: return hoverColor;
    case ButtonState::Pressed: return pressedColor;
    case ButtonState::Disabled: return disabledColor;
    case ButtonState::Focused: return focusColor;
    default: return normalColor;
  }
}
void Button::Press() {
  // Checked at the moment of the click, so a button turned off between press and release does not
  // fire.
  if (state() != ButtonState::Disabled && isActiveAndEnabled()) onClick_.Raise();
}
void Button::DescribeFields(FieldVisitor& v) {
  PointerTarget::DescribeFields(v);
  ORV_FIELD(interactable);
  ORV_FIELD(normalColor);
  ORV_FIELD(hoverColor);
  ORV_FIELD(pressedColor);
  ORV_FIELD(disabledColor);
  ORV_FIELD(focusColor);
}
// Counts, not flags: the mouse, several fingers and the controller can be on the button together,
// and one leaving must not end the hover of the others.
void Button::OnPointerEnter(int) { ++hovering_; }
// Held at 0, since OnDisable may have cleared the count before a pointer that entered earlier
// leaves.
void Button::OnPointerExit(int) { hovering_ = std::max(0, hovering_ - 1); }
void Button::OnPointerDown(int) { ++pressing_; }
void Button::OnPointerUp(int) { pressing_ = std::max(0, pressing_ - 1); }
void Button::OnPointerClick(int) { Press(); }
void Button::OnDisable() {
  // SendTo skips disabled targets, so the matching exits and ups may not arrive; counts left
  // standing would show the button hovered or pressed when it comes back.
  hovering_ = pressing_ = 0;
  focused_ = false;
}

void Slider::DescribeFields(FieldVisitor& v) {
  PointerTarget::DescribeFields(v);
  ORV_FIELD(minValue);
  ORV_FIELD(maxValue);
  ORV_FIELD(value);
  ORV_FIELD(interactable);
  ORV_FIELD(fill);
}
float Slider::normalizedValue() const {
  // An empty or reversed range gives 0, which also avoids dividing by zero.
  return maxValue > minValue ? std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f) : 0.0f;
}
// The fill is brought up to date even when the value stays the same, but the event is raised only
// on a change, after the value is stored. A reversed range is accepted for the clamp.
void Slider::SetValue(float nv) {
  nv = std::clamp(nv, std::min(minValue, maxValue), std::max(minValue, maxValue));
  bool changed = nv != value;
  value = nv;
  if (Widget* f = fill.GetComponent<Widget>()) {
    f->anchorMin = {0, 0};
    // With zero size the bar is exactly its anchor span: value 20 in 0..50 under a parent 200 wide
    // gives 80.
    f->anchorMax = {normalizedValue(), 1};
    f->size = {0, 0};
  }
  if (changed) onValueChanged_.Raise(value);
}
void Slider::SetFromPointer(Vec2 p) {
  const Widget* w = GetComponent<Widget>();
  if (!w || !interactable || !w->interactable || w->rect.width <= 0) return;
  // Uses the rectangle of the last layout: x 100, width 200 and a pointer at 150 give 0.25, so a
  // range of 0..100 is set to 25. Beyond the ends the value stays at the limit.
  float t = std::clamp((p.x - w->rect.x) / w->rect.width, 0.0f, 1.0f);
  SetValue(minValue + t * (maxValue - minValue));
}
void Slider::OnPointerDown(int id) {
  // A press carries no position, so it is read from the input: the finger's own if it is found,
  // otherwise the mouse's.
  Vec3 m = Input::mousePosition();
  if (id >= 0)
    if (const Touch* t = Input::FindTouch(id)) m = {t->position.x, t->position.y, 0};
  SetFromPointer({m.x, m.y});
}
void Slider::OnPointerDrag(int, Vec2 p) { SetFromPointer(p); }

void WidgetGroup::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(alpha);
  ORV_FIELD(interactable);
  ORV_FIELD(blocksRaycasts);
}

void LayoutGroup::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(kind);
  ORV_FIELD(padding);
  ORV_FIELD(spacing);
  ORV_FIELD(cellSize);
  ORV_FIELD(columns);
  ORV_FIELD(childAlignment);
}

float Scaler::PixelsPerUnit() const {
  if (mode == ScaleMode::ConstantPixelSize) return std::max(0.01f, scaleFactor * Screen::scale());
  float rw = std::max(1.0f, referenceResolution.x), rh = std::max(1.0f, referenceResolution.y);
  // Blends the two ratios as logarithms, so doubling and halving cancel out: twice the reference
  // width and half its height, matched at 0.5, give 2^0 = 1, where a plain average would give
  // 1.25. A match of 0 follows the width alone and 1 the height alone.
  float lw = std::log2(Screen::width() / rw), lh = std::log2(Screen::height() / rh);
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::max(0.01f, std::exp2(lw + (lh - lw) * m));
}
void Scaler::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(mode);
  ORV_FIELD(scaleFactor);
  ORV_FIELD(referenceResolution);
  ORV_FIELD(matchWidthOrHeight);
  ORV_FIELD(sortOrder);
}

// ---- the tree ----

namespace {
// The focus outline: a root element over everything else with four thin edges, fitted around
// the focused button as it was last laid out. Made when a controller first focuses a button.
void PlaceFocusFrame() {
  FocusState& f = Tree().focus;
  Button* b = Widgets::focused();
  const Widget* w = b ? b->GetComponent<Widget>() : nullptr;
  // Runs before Layout clears the `shown` flags, so this tells whether the button was visible in
  // the previous pass.
  if (!w || !w->shown) {
    if (f.frame.IsValid() && f.frame.activeSelf()) f.frame.SetActive(false);
    return;
  }
  constexpr float kEdge = 3;  // units (pixels times the screen's pixel scale)
  if (!f.frame.IsValid()) {
    f.frame = SceneObject::Create("FocusFrame");
    auto* root = f.frame.AddComponent<Widget>();
    // With anchors and pivot at the corner, size and position are plain offsets from the bottom
    // left of the screen.
    root->anchorMin = root->anchorMax = root->pivot = {0, 0};
    auto* sc = f.frame.AddComponent<Scaler>();
    sc->mode = ScaleMode::ConstantPixelSize;
    sc->sortOrder = 1 << 20;
    struct Edge {
      const char* name;
      Vec2 min, max, pivot, size;
    };
    // Each edge stretches along one side by its anchors and is kEdge thick; its pivot keeps it
    // inside the frame.
    const Edge edges[] = {{"Top", {0, 1}, {1, 1}, {0.5f, 1}, {0, kEdge}},
                          {"Bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, kEdge}},
                          {"Left", {0, 0}, {0, 1}, {0, 0.5f}, {kEdge, 0}},
                          {"Right", {1, 0}, {1, 1}, {1, 0.5f}, {kEdge, 0}}};
    for (const Edge& e : edges) {
      SceneObject o = SceneObject::Create(e.name, f.frame);
      auto* ew = o.AddComponent<Widget>();
      ew->anchorMin = e.min;
      ew->anchorMax = e.max;
      ew->pivot = e.pivot;
      ew->size = e.size;
      auto* img = o.AddComponent<Image>();
      img->color = {1, 0.84f, 0.25f, 1};
      // The outline lies over the surroundings of the button and must not take the pointer from
      // them.
      img->raycastTarget = false;
    }
  }
  if (!f.frame.activeSelf()) f.frame.SetActive(true);
  const float s = std::max(0.01f, Screen::scale());
  const Rect& r = w->rect;
  const float pad = kEdge * s;
  // Pixels become units here because Layout multiplies by the scale again. A button at x 100, 200
  // wide, with scale 2 has a pad of 6 pixels, which gives a width of 106 units at x 47.
  f.frame.GetComponent<Widget>()->size = {(r.width + 2 * pad) / s, (r.height + 2 * pad) / s};
  f.frame.SetLocalPosition({(r.x - pad) / s, (r.y - pad) / s, 0});
}
}  // namespace

void Widgets::Layout() {
  TreeState& t = Tree();
  // Comes first because it reads the previous pass's rectangles and may create or switch on
  // widgets that this pass has to place.
  PlaceFocusFrame();
  t.drawList.clear();
  t.roots.clear();
  for (Widget* w : t.widgets.items()) {
    // Place sets this again on the widgets it reaches, so those under an inactive object or a
    // disabled widget stay hidden.
    w->shown = false;
    if (!w->ParentWidget()) t.roots.push_back(w);
  }
  // A root without a Scaler sorts as 0.
  auto order = [](Widget* w) {
    const Scaler* s = w->gameObject().GetComponent<Scaler>();
    return s ? s->sortOrder : 0;
  };
  // A total order (object slots are unique), so a plain sort is deterministic and needs no buffer.
  std::sort(t.roots.begin(), t.roots.end(), [&](Widget* a, Widget* b) {
    int oa = order(a), ob = order(b);
    return oa != ob ? oa < ob : a->objectId().index < b->objectId().index;
  });
  const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
  for (Widget* r : t.roots) {
    const Scaler* sc = r->gameObject().GetComponent<Scaler>();
    float s = sc ? sc->PixelsPerUnit() : Screen::scale();
    // A root fills the screen by its anchors, like any element inside a screen-sized parent.
    ObjectNode* n = r->node();
    float ax0 = r->anchorMin.x * W, ax1 = r->anchorMax.x * W, ay0 = r->anchorMin.y * H, ay1 = r->anchorMax.y * H;
    // Unlike a child's, a root's localScale has no effect on its rectangle.
    float width = (ax1 - ax0) + r->size.x * s, height = (ay1 - ay0) + r->size.y * s;
    float px = ax0 + (ax1 - ax0) * r->pivot.x + n->localPosition.x * s;
    float py = ay0 + (ay1 - ay0) * r->pivot.y + n->localPosition.y * s;
    r->rect = {px - r->pivot.x * width, py - r->pivot.y * height, width, height};
    Place(r, s, 1, true, true);
  }
}

namespace {

// Looks the button up by id on each call, so one that was destroyed or disabled reads as no focus.
Button* FocusedButton() {
  Button* b = SceneObject(Tree().focus.button).GetComponent<Button>();
  return b && b->isActiveAndEnabled() ? b : nullptr;
}

// A controller's input for the frame: steps of the focus, A as a press (or as a click where
// the mouse pointer is), and the mouse or a finger taking over again.
void Navigate(InputState& in) {
  FocusState& f = Tree().focus;
  Vec3 m = in.mousePosition();
  const bool mouseMoved = f.lastMouse.x > -1e8f && (m.x != f.lastMouse.x || m.y != f.lastMouse.y);
  f.lastMouse = {m.x, m.y};
  if (mouseMoved || in.touchCount() > 0) Widgets::SetFocus(nullptr);
  // A focus on a button that went away, was covered or turned off goes too.
  if (Button* b = FocusedButton()) {
    std::vector<Button*> can;
    Widgets::FocusCandidates(can);
    if (std::find(can.begin(), can.end(), b) == can.end()) Widgets::SetFocus(nullptr);
  } else if (f.button) {
    Widgets::SetFocus(nullptr);
  }

  Vec2 step;
  // One step for each press; when several directions go down together, the first in this order
  // counts.
  if (in.GetPadButtonDown(PadButton::DPadUp)) step = {0, 1};
  else if (in.GetPadButtonDown(PadButton::DPadDown)) step = {0, -1};
  else if (in.GetPadButtonDown(PadButton::DPadLeft)) step = {-1, 0};
  else if (in.GetPadButtonDown(PadButton::DPadRight)) step = {1, 0};
  Vec2 stick = f.stick ? in.padStick() : Vec2{};
  Vec2 dir;
  // The stick must pass half way, and the stronger axis decides: (0.6, -0.8) steps down. A tie
  // goes to the vertical.
  if (std::max(std::fabs(stick.x), std::fabs(stick.y)) > 0.5f)
    dir = std::fabs(stick.x) > std::fabs(stick.y) ? Vec2{stick.x > 0 ? 1.0f : -1.0f, 0} : Vec2{0, stick.y > 0 ? 1.0f : -1.0f};
  // A new direction steps at once, then again after 0.4 seconds and after that about every 0.18. A
  // stick step replaces one from the pad in the same pass.
  if (dir.x != f.stickDir.x || dir.y != f.stickDir.y) {
    f.stickDir = dir;
    f.repeatIn = 0.4f;  // a held stick steps again after a pause, then steadily
    if (dir.x != 0 || dir.y != 0) step = dir;
  } else if (dir.x != 0 || dir.y != 0) {
    // Unscaled, so the repeat rate does not follow the game's time scale.
    f.repeatIn -= Time::unscaledDeltaTime();
    if (f.repeatIn <= 0) {
      f.repeatIn = 0.18f;
      step = dir;
    }
  }
  // Done before A is read, so a step and a press in the same pass act on the newly focused button.
  if (step.x != 0 || step.y != 0) Widgets::MoveFocus(step);

  if (in.GetPadButtonDown(PadButton::A)) {
    if (Button* b = FocusedButton()) {
      // Pressed as a pointer would press it: down, up, click.
      ObjId o = b->gameObject().id();
      // Sent by id, so the later calls do not rely on a button that an earlier handler may have
      // destroyed.
      SendTo(o, [](PointerTarget& pt) { pt.OnPointerDown(Widgets::kControllerPointer); });
      SendTo(o, [](PointerTarget& pt) { pt.OnPointerUp(Widgets::kControllerPointer); });
      SendTo(o, [](PointerTarget& pt) { pt.OnPointerClick(Widgets::kControllerPointer); });
    } else {
      // ProcessPointers reads the mouse after this, so the click is tracked in the same pass.
      in.MouseButton(0, true);
      f.aClicks = true;
    }
  }
  // Releases the mouse button only if A was what pressed it.
  if (in.GetPadButtonUp(PadButton::A) && f.aClicks) {
    in.MouseButton(0, false);
    f.aClicks = false;
  }
}

}  // namespace

Button* Widgets::focused() { return FocusedButton(); }

void Widgets::SetFocus(Button* b) {
  FocusState& f = Tree().focus;
  Button* old = FocusedButton();
  if (old == b) return;
  // The focus comes and goes as a pointer does: tooltips and previews follow it.
  if (old) {
    // The flag changes before the handlers run, so they already see the right state. The old
    // button gets its exit before the new one gets its enter, both under the controller's own
    // pointer id.
    old->focused_ = false;
    SendTo(old->gameObject().id(), [](PointerTarget& pt) { pt.OnPointerExit(kControllerPointer); });
  }
  f.button = b ? b->gameObject().id() : ObjId{};
  if (b) {
    b->focused_ = true;
    SendTo(f.button, [](PointerTarget& pt) { pt.OnPointerEnter(kControllerPointer); });
  }
}

// When off, the stick reads as centred; the directional pad still moves the focus.
void Widgets::SetStickNavigation(bool on) { Tree().focus.stick = on; }

// Works from the last layout: buttons that are visible, usable and reachable, in drawing order.
void Widgets::FocusCandidates(std::vector<Button*>& out) {
  out.clear();
  const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
  for (Widget* w : Tree().drawList) {
    if (!w->shown || w->alpha < 0.05f || !w->interactable || !w->blocksPointer || !w->isActiveAndEnabled()) continue;
    Button* b = w->gameObject().GetComponent<Button>();
    if (!b || !b->isActiveAndEnabled() || !b->interactable) continue;
    Vec2 c{w->rect.x + w->rect.width / 2, w->rect.y + w->rect.height / 2};
    if (c.x < 0 || c.y < 0 || c.x > W || c.y > H) continue;
    // Only what a pointer at its middle would press: not covered by another panel.
    Widget* hit = Raycast(c);
    bool reaches = false;
    // The hit may be a label or icon inside the button, so its ancestors are searched for the
    // button's widget.
    for (ObjectNode* n = hit ? hit->node() : nullptr; n && !reaches; n = n->parent) reaches = n == w->node();
    if (reaches) out.push_back(b);
  }
}

// Moves to the best candidate lying in `dir`, a unit step along one axis. When there is none the
// focus stays where it is; it does not wrap around.
void Widgets::MoveFocus(Vec2 dir) {
  std::vector<Button*> can;
  FocusCandidates(can);
  if (can.empty()) return;
  auto centre = [](Button* b) {
    const Rect& r = b->GetComponent<Widget>()->rect;
    return Vec2{r.x + r.width / 2, r.y + r.height / 2};
  };
  Button* from = FocusedButton();
  if (!from || std::find(can.begin(), can.end(), from) == can.end()) {
    // The first step lands on the top-left button, as a reader starts.
    Button* best = nullptr;
    for (Button* b : can) {
      Vec2 c = centre(b), bc = best ? centre(best) : Vec2{};
      // Centres within a pixel in height count as one row, where the leftmost wins; otherwise the
      // higher one does.
      if (!best || c.y > bc.y + 1 || (std::fabs(c.y - bc.y) <= 1 && c.x < bc.x)) best = b;
    }
    SetFocus(best);
    return;
  }
  const Vec2 c0 = centre(from);
  Button* best = nullptr;
  float bestScore = 0;
  for (Button* b : can) {
    if (b == from) continue;
    Vec2 d = centre(b) - c0;
    float along = d.x * dir.x + d.y * dir.y;
    if (along < 1) continue;  // not in that direction
    float across = std::fabs(d.x * dir.y - d.y * dir.x);
    // Sideways distance counts double, so buttons in line are preferred: one 100 ahead scores 100
    // and beats one 40 ahead and 50 aside, which scores 140.
    float score = along + 2 * across;
    if (!best || score < bestScore) best = b, bestScore = score;
  }
  if (best) SetFocus(best);
}

void Widgets::ProcessPointers() {
  TreeState& t = Tree();
  InputState& in = Input::State();
  // Known pointers keep this going after the last widget has gone, so their hover state is still
  // brought up to date.
  if (t.widgets.size() == 0 && t.pointers.empty()) return;
  Layout();
  Navigate(in);
  int touches = in.touchCount();
  for (int i = 0; i < touches; ++i) {
    Touch touch = in.GetTouch(i);
    bool down = touch.phase == TouchPhase::Began, up = touch.phase == TouchPhase::Ended;
    bool cancel = touch.phase == TouchPhase::Canceled;
    // A touch that neither began, ended nor was cancelled counts as held, even if it has not
    // moved.
    Track(touch.fingerId, touch.position, down, !down && !up && !cancel, up, cancel);
    in.SetPointerOverUI(touch.fingerId, StateFor(touch.fingerId).over);
  }
  // Fingers that are gone leave their elements.
  for (size_t i = 0; i < t.pointers.size();) {
    int id = t.pointers[i].id;
    if (id >= 0 && !in.FindTouch(id)) {
      // Copied, because a handler may add pointer states and move the vector.
      for (ObjId o : std::vector<ObjId>(t.pointers[i].hovered)) SendTo(o, [&](PointerTarget& pt) { pt.OnPointerExit(id); });
      // The next entry slides into this index, so `i` is not advanced.
      t.pointers.erase(t.pointers.begin() + static_cast<long>(i));
      continue;
    }
    ++i;
  }
  Vec3 m = in.mousePosition();
  // The mouse is tracked only while no finger is down; otherwise one press could reach a button
  // twice.
  if (touches == 0) {
    Track(-1, {m.x, m.y}, in.GetMouseButtonDown(0), in.GetMouseButton(0), in.GetMouseButtonUp(0), false);
    in.SetPointerOverUI(-1, StateFor(-1).over);
  } else {
    // The first finger also acts as the mouse: over the interface where it is.
    in.SetPointerOverUI(-1, Raycast({m.x, m.y}) != nullptr);
  }
}

// A view of the live list, which the next layout rewrites; `all` also holds the widgets that are
// not shown.
std::span<Widget* const> Widgets::drawList() { return Tree().drawList; }
std::span<Widget* const> Widgets::all() { return Tree().widgets.items(); }

Widget* Widgets::Raycast(Vec2 p) {
  auto& list = Tree().drawList;
  // Backwards through the drawing order, so the topmost widget that catches the pointer wins.
  for (size_t i = list.size(); i-- > 0;) {
    Widget* w = list[i];
    if (!w->shown || !w->blocksPointer || !w->isActiveAndEnabled() || !w->rect.Contains(p)) continue;
    if (CatchesPointer(w)) return w;
  }
  return nullptr;
}

// Answers from the last Track without a new hit test; a pointer not seen yet is over nothing.
bool Widgets::IsPointerOver(int id) {
  for (auto& p : Tree().pointers)
    if (p.id == id) return p.over;
  return false;
}

}  // namespace plat
