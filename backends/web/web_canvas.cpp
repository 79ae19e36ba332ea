/*
 * Makes a page's canvas the game's drawing surface and input source. Open creates the WebGL2
 * context and registers the browser callbacks, each of which gets the Canvas as its user pointer.
 * The input callbacks translate DOM events into InputEvents and queue them, and TakeEvents hands
 * the queue to the frame. A resize only sets a mark; the next UpdateScreen measures the page and
 * resizes the canvas. ToScreen converts with the sizes measured last, so positions are fixed when
 * the event arrives, not when it is taken.
 */
#include "backends/web/web_canvas.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log.h"
#include "platform/screen.h"

namespace plat::web {

namespace {

using T = InputEvent::Type;

// The browser's physical key (KeyboardEvent.code), so a layout other than QWERTY keeps the keys'
// places as the desktop build does.
Key KeyFromCode(const char* code) {
  // "KeyQ" gives 'Q' and "Digit7" gives '7', which relies on Key using ASCII codes for letters and
  // digits.
  std::string_view c(code);
  if (c.size() == 4 && c.substr(0, 3) == "Key" && c[3] >= 'A' && c[3] <= 'Z') return static_cast<Key>(c[3]);
  if (c.size() == 6 && c.substr(0, 5) == "Digit" && c[5] >= '0' && c[5] <= '9') return static_cast<Key>(c[5]);
  // Reads the number after the F: "F11" goes 1, then 11. A character that isn't a digit drives n
  // far below zero, so such a code fails the range test, as "F13" does, and goes on to the table.
  if (c.size() >= 2 && c[0] == 'F' && c.size() <= 3) {
    int n = 0;
    for (char ch : c.substr(1)) n = ch >= '0' && ch <= '9' ? n * 10 + (ch - '0') : -100;
    if (n >= 1 && n <= 12) return static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
  }
  static const struct {
    const char* code;
    Key key;
  } kNamed[] = {
      {"Escape", Key::Escape},         {"Space", Key::Space},         {"Enter", Key::Return},
      {"NumpadEnter", Key::Return},    {"Tab", Key::Tab},             {"Backspace", Key::Backspace},
      {"Delete", Key::Delete},         {"ArrowUp", Key::Up},          {"ArrowDown", Key::Down},
      {"ArrowLeft", Key::Left},        {"ArrowRight", Key::Right},    {"Insert", Key::Insert},
      {"Home", Key::Home},             {"End", Key::End},             {"PageUp", Key::PageUp},
      {"PageDown", Key::PageDown},     {"ShiftLeft", Key::LeftShift}, {"ShiftRight", Key::RightShift},
      {"ControlLeft", Key::LeftControl}, {"ControlRight", Key::RightControl}, {"AltLeft", Key::LeftAlt},
      {"AltRight", Key::RightAlt},
  };
  for (const auto& n : kNamed)
    if (c == n.code) return n.key;
  // OnKey leaves a key without a match to the browser.
  return Key::None;
}

// DOM buttons: 0 left, 1 middle, 2 right; the game's: 0 left, 1 right, 2 middle.
int GameButton(unsigned short domButton) {
  switch (domButton) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 1;
    case 3: return 3;
    case 4: return 4;
    default: return -1;
  }
}

// The user pointer is the `this` that Open registered.
Canvas* Of(void* user) { return static_cast<Canvas*>(user); }

// A move is queued ahead of any press or release, so the button acts where the pointer is now.
// Buttons the game has no number for leave just the move.
EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
  Canvas& c = *Of(user);
  InputEvent move;
  move.type = T::MouseMove;
  move.pos = c.ToScreen(static_cast<double>(e->targetX), static_cast<double>(e->targetY));
  c.Queue(move);
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN || type == EMSCRIPTEN_EVENT_MOUSEUP) {
    int b = GameButton(e->button);
    if (b >= 0) {
      InputEvent press;
      press.type = T::MouseButton;
      press.id = b;
      press.down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
      c.Queue(press);
    }
  }
  return EM_TRUE;
}

// DOM deltas grow downwards, so the sign is turned: a deltaY of 300 pixels becomes -3 notches, and
// -3 lines become 1. In page mode a page counts as one notch.
EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void* user) {
  // Notches up are positive, as the desktop's; pixels and lines are turned into notches.
  double notches = e->deltaMode == DOM_DELTA_PIXEL ? -e->deltaY / 100.0
                   : e->deltaMode == DOM_DELTA_LINE ? -e->deltaY / 3.0
                                                    : -e->deltaY;
  InputEvent s;
  s.type = T::Scroll;
  s.value = static_cast<float>(notches);
  Of(user)->Queue(s);
  return EM_TRUE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
  Key k = KeyFromCode(e->code);
  // EM_FALSE leaves the browser's own action for the key in place; EM_TRUE below suppresses it.
  if (k == Key::None) return EM_FALSE;
  // The browser keeps its own keys: reload, full screen, developer tools, and shortcuts.
  if (e->ctrlKey || e->metaKey || k == Key::F5 || k == Key::F11 || k == Key::F12) return EM_FALSE;
  // Repeats aren't queued but still count as handled, so holding an arrow key doesn't scroll the
  // page.
  if (!e->repeat) {
    InputEvent ev;
    ev.type = T::Key;
    ev.key = k;
    ev.down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    Of(user)->Queue(ev);
  }
  return EM_TRUE;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
  Canvas& c = *Of(user);
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The list also holds fingers that merely rest on the screen; without this test they would be
    // queued again whenever another finger changed.
    if (!t.isChanged) continue;
    InputEvent ev;
    // The mask keeps the id non-negative, as the desktop window does with its finger ids.
    ev.id = static_cast<int>(t.identifier & 0x7fffffff);
    ev.pos = c.ToScreen(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
    ev.type = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? T::TouchDown
              : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? T::TouchMove
              : type == EMSCRIPTEN_EVENT_TOUCHEND  ? T::TouchUp
                                                   : T::TouchCancel;
    c.Queue(ev);
  }
  return EM_TRUE;  // no emulated mouse events, no scrolling or zooming of the page
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
  Of(user)->SetHidden(e->hidden != 0);
  return EM_FALSE;
}

// Once the focus is gone the page may not hear of a release, so a drag could otherwise stay held.
EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* user) {
  Of(user)->ReleaseAll();
  return EM_FALSE;
}

// Several resizes between two frames cost a single measurement.
EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* user) {
  Of(user)->MarkResized();
  return EM_FALSE;
}

}  // namespace

bool Canvas::Open(const std::string& selector, bool keepPicture, std::string& why) {
  selector_ = selector;
  EmscriptenWebGLContextAttributes a;
  emscripten_webgl_init_context_attributes(&a);
  // Major version 2 asks for WebGL2.
  a.majorVersion = 2;
  a.minorVersion = 0;
  // An opaque canvas: the page behind it doesn't show through, whatever alpha the game draws.
  a.alpha = EM_FALSE;
  a.depth = EM_TRUE;
  a.stencil = EM_FALSE;
  a.antialias = EM_FALSE;  // the renderer draws multisampled itself
  a.premultipliedAlpha = EM_FALSE;
  // Without this the browser may discard the picture once it has been shown.
  a.preserveDrawingBuffer = keepPicture ? EM_TRUE : EM_FALSE;
  a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(selector.c_str(), &a);
  // A valid handle is positive; zero or a negative error code means no context was made.
  if (ctx <= 0) {
    why = "this browser offers no WebGL2 (error " + std::to_string(static_cast<long>(ctx)) + ")";
    return false;
  }
  emscripten_webgl_make_context_current(ctx);
  const char* s = selector_.c_str();
  // The callbacks keep this raw pointer, so the Canvas must stay at its address for as long as the
  // page can send events.
  emscripten_set_mousedown_callback(s, this, EM_TRUE, OnMouse);
  // Listens on the window, so a button let go outside the canvas still ends the drag.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(s, this, EM_TRUE, OnMouse);
  emscripten_set_wheel_callback(s, this, EM_TRUE, OnWheel);
  // Keys are taken from the window, because a canvas gets none unless it has the focus.
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_touchstart_callback(s, this, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(s, this, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(s, this, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(s, this, EM_TRUE, OnTouch);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnBlur);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnResize);
  EmscriptenVisibilityChangeEvent v;
  // The visibility callback fires on changes alone, so a page opened in a background tab must be
  // asked for its state here.
  if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) hidden_ = v.hidden != 0;
  // resized_ starts out true, so this first call does measure.
  UpdateScreen();
  return true;
}

bool Canvas::UpdateScreen() {
  if (!resized_) return false;
  resized_ = false;
  double w = 0, h = 0;
  emscripten_get_element_css_size(selector_.c_str(), &w, &h);
  const double ratio = std::max(0.25, emscripten_get_device_pixel_ratio());
  // 412 page pixels at a ratio of 2.625 are 1081.5, rounded to 1082. A collapsed element still
  // gets one pixel.
  const int pw = std::max(1, static_cast<int>(std::lround(w * ratio)));
  const int ph = std::max(1, static_cast<int>(std::lround(h * ratio)));
  // Setting a canvas's size clears it even when the size is the same, so an unchanged one is left
  // alone.
  if (pw == pixelW_ && ph == pixelH_ && w == cssW_ && h == cssH_) return false;
  // An element measured as 0 falls back to the pixel size, which keeps ToScreen's divisor above
  // zero.
  cssW_ = w > 0 ? w : pw;
  cssH_ = h > 0 ? h : ph;
  pixelW_ = pw;
  pixelH_ = ph;
  emscripten_set_canvas_element_size(selector_.c_str(), pw, ph);
  ScreenInfo s;
  s.width = pw;
  s.height = ph;
  s.scale = static_cast<float>(ratio);
  s.safeArea = {0, 0, static_cast<float>(pw), static_cast<float>(ph)};
  Screen::Set(s);
  return true;
}

Vec2 Canvas::ToScreen(double x, double y) const {
  // Page pixels from the top-left corner; the screen is device pixels from the bottom-left.
  const double cw = cssW_ > 0 ? cssW_ : 1, ch = cssH_ > 0 ? cssH_ : 1;
  // On a canvas of 390 by 844 page pixels with 1170 by 2532 device pixels, the point (100, 44)
  // becomes (300, 2400): y is flipped first, then scaled by 3.
  return {static_cast<float>(x * pixelW_ / cw), static_cast<float>((ch - y) * pixelH_ / ch)};
}

void Canvas::SetHidden(bool hidden) {
  // Releases on the change to hidden alone, so a repeated report queues nothing more.
  if (hidden && !hidden_) ReleaseAll();
  hidden_ = hidden;
}

// The releases go through the queue instead of acting at once, so they land after the presses
// already waiting there.
void Canvas::ReleaseAll() {
  InputEvent all;
  all.type = InputEvent::Type::TouchCancelAll;
  Queue(all);
  for (int b = 0; b < 3; ++b) {
    InputEvent up;
    up.type = InputEvent::Type::MouseButton;
    up.id = b;
    up.down = false;
    Queue(up);
  }
}

void Canvas::TakeEvents(std::vector<InputEvent>& out) {
  // Swapping avoids a copy and lets the two vectors reuse their memory. What `out` held before
  // comes back into the queue, so it must be cleared after the swap, or old events would be played
  // again.
  out.swap(queued_);
  queued_.clear();
}

}  // namespace plat::web
