/*
 * Turns pointer, key, controller and axis events into state that callers poll during a frame.
 * Setters record what is held plus an edge that lasts until BeginFrame, which also drops finished
 * touches and replays touch events held back earlier; it therefore has to run before the frame's
 * new events are fed in. A lone finger can also drive the mouse, and the key bindings feed both
 * the actions and the two smoothed axes. Input::State chooses between an installed state and a
 * built-in one.
 */
#include "platform/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fmt/core.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/screen.h"

namespace plat {

// ---------------------------------------------------------------- key names

namespace {

struct KeyNameEntry {
  Key key;
  const char* name;
};

const std::vector<KeyNameEntry>& KeyNames() {
  static const std::vector<KeyNameEntry> names = [] {
    std::vector<KeyNameEntry> v = {
        {Key::Backspace, "Backspace"}, {Key::Tab, "Tab"},         {Key::Return, "Return"},
        {Key::Escape, "Escape"},       {Key::Space, "Space"},     {Key::Delete, "Delete"},
        {Key::Up, "Up"},               {Key::Down, "Down"},       {Key::Left, "Left"},
        {Key::Right, "Right"},         {Key::Insert, "Insert"},   {Key::Home, "Home"},
        {Key::End, "End"},             {Key::PageUp, "PageUp"},   {Key::PageDown, "PageDown"},
        {Key::LeftShift, "LeftShift"}, {Key::RightShift, "RightShift"}, {Key::LeftControl, "LeftControl"},
        {Key::RightControl, "RightControl"}, {Key::LeftAlt, "LeftAlt"}, {Key::RightAlt, "RightAlt"},
    };
    static const char* letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    // The casts rely on letter and digit keys having their upper-case ASCII codes, so 'A' + 2 must
    // be the C key. The function keys below only need to be consecutive from Key::F1.
    for (int i = 0; i < 26; ++i) v.push_back({static_cast<Key>('A' + i), letters[i]});
    static const char* digits[] = {"Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
                                   "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9"};
    for (int i = 0; i < 10; ++i) v.push_back({static_cast<Key>('0' + i), digits[i]});
    static const char* fkeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    for (int i = 0; i < 12; ++i) v.push_back({static_cast<Key>(static_cast<int>(Key::F1) + i), fkeys[i]});
    return v;
  }();
  return names;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal reads as many characters from b
  // as a has. The casts to unsigned char matter because tolower is undefined for negative values
  // other than EOF.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool ValidKey(Key k) {
  int c = static_cast<int>(k);
  return c > 0 && c < kKeyCount;
}

constexpr std::string_view kMouseX = "Mouse X", kMouseY = "Mouse Y", kScrollWheel = "Mouse ScrollWheel";

}  // namespace

std::string_view KeyName(Key k) {
  for (auto& e : KeyNames())
    if (e.key == k) return e.name;
  return "";
}

std::optional<Key> KeyFromName(std::string_view name) {
  for (auto& e : KeyNames())
    if (EqualsNoCase(e.name, name)) return e.key;
  // These spellings are accepted on input only: KeyName gives back "Return" and "Escape", so
  // converting a name to a key and back can change it.
  if (EqualsNoCase(name, "Enter")) return Key::Return;
  if (EqualsNoCase(name, "Esc")) return Key::Escape;
  return std::nullopt;
}

namespace {
// Names are found by the button's numeric value, so their order must follow the enumeration. The
// assertion below catches a wrong count but not a wrong order.
constexpr std::string_view kPadNames[] = {"A",     "B",        "X",          "Y",      "Back",     "Start",
                                          "LeftShoulder", "RightShoulder", "DPadUp", "DPadDown", "DPadLeft", "DPadRight"};
static_assert(std::size(kPadNames) == kPadButtonCount);
}  // namespace

std::string_view PadButtonName(PadButton b) {
  auto i = static_cast<size_t>(b);
  return i < std::size(kPadNames) ? kPadNames[i] : std::string_view{};
}
std::optional<PadButton> PadButtonFromName(std::string_view name) {
  for (size_t i = 0; i < std::size(kPadNames); ++i)
    if (EqualsNoCase(kPadNames[i], name)) return static_cast<PadButton>(i);
  return std::nullopt;
}

// ---------------------------------------------------------------- actions

namespace {
// Indexed by the action's value. A new action needs its name at the matching position, since an
// entry left out at the end would be a null pointer that the name comparison cannot take.
constexpr const char* kActionNames[kActionCount] = {"Cancel",     "Reload",      "PreviousWeapon",
                                                    "NextWeapon", "Fire",        "CameraLeft",
                                                    "CameraRight", "CameraForward", "CameraBack"};
}  // namespace

std::string_view ActionName(Action a) {
  int i = static_cast<int>(a);
  return i >= 0 && i < kActionCount ? kActionNames[i] : "";
}

std::optional<Action> ActionFromName(std::string_view name) {
  for (int i = 0; i < kActionCount; ++i)
    if (EqualsNoCase(kActionNames[i], name)) return static_cast<Action>(i);
  return std::nullopt;
}

const KeyBindings& KeyBindings::Defaults() {
  static const KeyBindings d = [] {
    KeyBindings b{NoDefaults{}};
    // An action given one key stores Key::None in its second slot; the action getters look at both
    // slots.
    auto set = [&b](Action a, Key k0, Key k1 = Key::None) {
      b.keys_[Index(a)] = {k0, k1};
    };
    set(Action::Cancel, Key::Escape);
    set(Action::Reload, Key::R);
    set(Action::PreviousWeapon, Key::Q);
    set(Action::NextWeapon, Key::E);
    set(Action::Fire, Key::Space);
    set(Action::CameraLeft, Key::A, Key::Left);
    set(Action::CameraRight, Key::D, Key::Right);
    set(Action::CameraForward, Key::W, Key::Up);
    set(Action::CameraBack, Key::S, Key::Down);
    return b;
  }();
  return d;
}

// ---------------------------------------------------------------- InputState

InputState::InputState() {
  // The reserve covers the largest number of slots that Axis will create. "Horizontal" and
  // "Vertical" must stay at indices 0 and 1, because the smoothing and key code address them by
  // number rather than by name.
  axes_.reserve(kMaxAxes);
  axes_.push_back({"Horizontal"});
  axes_.push_back({"Vertical"});
}

// Drops everything held without reporting any release edges. Key bindings, mouse sensitivity, the
// touch-to-mouse setting and the list of axis names are kept; only the axis values return to zero.
void InputState::Reset() {
  touches_ = {};
  touchOverUI_ = {};
  touchCount_ = 0;
  heldCount_ = 0;
  mouseFinger_ = -1;
  keyHeld_.reset();
  padHeld_.reset();
  padStick_ = {};
  buttonHeld_ = {};
  ClearEdges();
  mousePos_ = {};
  mouseKnown_ = false;
  mouseOverUI_ = false;
  for (auto& a : axes_) a.analog = a.smoothed = 0;
  cursorVisible_ = true;
}

// What lasts one frame only: key and button edges, mouse travel and the wheel.
void InputState::ClearEdges() {
  keyDown_.reset();
  keyUp_.reset();
  padDown_.reset();
  padUp_.reset();
  buttonDown_ = {};
  buttonUp_ = {};
  mouseTravel_ = {};
  mouseAxisAdd_ = {};
  scroll_ = 0;
}

// Scales window pixels to screen pixels and flips y, so that it grows upwards. For a 1600x900
// window on an 800x450 screen, (400, 225) becomes (200, 337.5). A window size of zero or less is
// replaced by the screen's, which also avoids a division by zero.
Vec2 InputState::WindowToScreen(Vec2 p, Vec2 windowSize) const {
  const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  float ww = windowSize.x > 0 ? windowSize.x : sw;
  float wh = windowSize.y > 0 ? windowSize.y : sh;
  return {p.x * sw / ww, (wh - p.y) * sh / wh};
}

void InputState::BeginFrame(float dt) {
  // What "Horizontal"/"Vertical" read last frame becomes the start of this frame's smoothing.
  for (int i = 0; i < 2; ++i) axes_[i].smoothed = Smooth(axes_[i].smoothed, KeyAxisRaw(i));
  // Set after the loop above, which still needs the previous frame's duration to store the value
  // that GetAxis gave then.
  dt_ = std::max(0.0f, dt);
  ++frame_;
  ClearEdges();

  // Closes the gaps left by touches whose end has been visible for a frame. The write index n
  // never passes i, so copying in place loses nothing, and the interface flag has to move together
  // with its touch.
  int n = 0;
  for (int i = 0; i < touchCount_; ++i) {
    Touch t = touches_[i];
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
    touchOverUI_[n] = touchOverUI_[i];
    touches_[n++] = t;
  }
  for (int i = n; i < touchCount_; ++i) {
    touches_[i] = Touch{};
    touchOverUI_[i] = false;
  }
  touchCount_ = n;

  // Events held back so that last frame's touch edges stayed visible; they may be held again.
  if (heldCount_ == 0) return;
  // Replaying can hold events back again, which writes to held_ from the start, so the loop reads
  // a copy. The count is cleared first, or each event would find itself waiting and be held back
  // forever. For down, up, down, up in frame 1, the first lift shows in frame 2, the second press
  // in frame 3 and the second lift in frame 4.
  std::array<Held, 2 * kMaxTouches> pending = held_;
  int pendingCount = heldCount_;
  heldCount_ = 0;
  for (int i = 0; i < pendingCount; ++i) {
    const Held& h = pending[i];
    switch (h.kind) {
      case Deferred::Down: TouchDown(h.fingerId, h.pos); break;
      case Deferred::Move: TouchMove(h.fingerId, h.pos); break;
      case Deferred::Up: TouchUp(h.fingerId, h.pos); break;
      case Deferred::Cancel: TouchCancel(h.fingerId); break;
    }
  }
}

// Finds ended and cancelled touches too, as they keep their slot until the next BeginFrame.
// TouchDown relies on this to notice a finger returning in the frame it was lifted.
int InputState::FindSlot(int fingerId) const {
  for (int i = 0; i < touchCount_; ++i)
    if (touches_[i].fingerId == fingerId) return i;
  return -1;
}

bool InputState::HasHeldBack(int fingerId) const {
  for (int i = 0; i < heldCount_; ++i)
    if (held_[i].fingerId == fingerId) return true;
  return false;
}

// True means the event is queued and the caller must stop; false means the caller must go on and
// apply it now.
bool InputState::HoldBack(Deferred kind, int fingerId, Vec2 pos) {
  if (heldCount_ == static_cast<int>(held_.size())) return false;  // full: apply now, losing an edge
  held_[heldCount_++] = {kind, fingerId, pos};
  return true;
}

// A touch shows one edge per frame: a finger lifted in the frame it went down still reads as
// began this frame and ends in the next; a finger that comes down again in the frame it was
// lifted begins in the next. Later events for that finger wait behind it, in order.
void InputState::TouchDown(int fingerId, Vec2 pos) {
  if (HasHeldBack(fingerId) && HoldBack(Deferred::Down, fingerId, pos)) return;
  int s = FindSlot(fingerId);
  if (s >= 0) {
    TouchPhase ph = touches_[s].phase;
    if (ph == TouchPhase::Ended || ph == TouchPhase::Canceled) {
      if (HoldBack(Deferred::Down, fingerId, pos)) return;
      touches_[s] = Touch{fingerId, TouchPhase::Began, pos, {}};
      touchOverUI_[s] = false;
      return;
    }
    TouchMove(fingerId, pos);  // the lift was lost: treat as a move
    return;
  }
  // Touches that ended this frame still count towards the limit. A finger refused here gets no
  // slot, so its later moves and lift are ignored as well.
  if (touchCount_ == kMaxTouches) return;
  // Finished touches do not count as company. A second finger put down beside a live one never
  // takes over the mouse, even if the first is lifted before it.
  bool alone = std::none_of(touches_.begin(), touches_.begin() + touchCount_, [](const Touch& t) {
    return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
  });
  touches_[touchCount_] = Touch{fingerId, TouchPhase::Began, pos, {}};
  touchOverUI_[touchCount_] = false;
  ++touchCount_;
  if (touchEmulatesMouse_ && alone && mouseFinger_ < 0) {
    mouseFinger_ = fingerId;
    MoveMouseTo(pos);
    MouseButton(0, true);
  }
}

void InputState::TouchMove(int fingerId, Vec2 pos) {
  if (HasHeldBack(fingerId) && HoldBack(Deferred::Move, fingerId, pos)) return;
  int s = FindSlot(fingerId);
  if (s < 0) return;
  Touch& t = touches_[s];
  if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) return;
  if (pos == t.position) return;
  // Several moves in one frame add up: going from x 10 to 14 and then 17 leaves a delta of 7.
  t.deltaPosition += pos - t.position;
  t.position = pos;
  // A new touch stays Began for its whole first frame even if it moves; otherwise a caller polling
  // once per frame could miss the press.
  if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
  if (fingerId == mouseFinger_) MoveMouseTo(pos);
}

void InputState::EndTouch(int fingerId, Vec2 pos, TouchPhase phase, bool hasPos) {
  Deferred kind = phase == TouchPhase::Ended ? Deferred::Up : Deferred::Cancel;
  if (HasHeldBack(fingerId) && HoldBack(kind, fingerId, pos)) return;
  int s = FindSlot(fingerId);
  if (s < 0) return;
  Touch& t = touches_[s];
  if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) return;
  // Waiting here also delays the release of the emulated mouse button, so a quick tap reads as
  // held for one frame.
  if (t.phase == TouchPhase::Began && HoldBack(kind, fingerId, pos)) return;
  // A cancel carries no position: its pos is only a filler, and the touch stays where it was last
  // seen.
  if (hasPos && pos != t.position) {
    t.deltaPosition += pos - t.position;
    t.position = pos;
    if (fingerId == mouseFinger_) MoveMouseTo(pos);
  }
  t.phase = phase;
  if (fingerId == mouseFinger_) {
    MouseButton(0, false);
    mouseFinger_ = -1;
  }
}

void InputState::TouchUp(int fingerId, Vec2 pos) { EndTouch(fingerId, pos, TouchPhase::Ended, true); }
void InputState::TouchCancel(int fingerId) { EndTouch(fingerId, {}, TouchPhase::Canceled, false); }

// Unlike TouchCancel, this does not wait for a touch that began in the same frame. The slots
// remain until the next BeginFrame, so the Canceled phase can still be read.
void InputState::CancelAllTouches() {
  heldCount_ = 0;  // nothing held back survives a cancel of everything
  for (int i = 0; i < touchCount_; ++i) {
    Touch& t = touches_[i];
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) t.phase = TouchPhase::Canceled;
  }
  if (mouseFinger_ >= 0) {
    MouseButton(0, false);
    mouseFinger_ = -1;
  }
}

void InputState::MoveMouseTo(Vec2 pos) {
  // The first known position only sets the starting point. Without this check, a pointer first
  // seen at (500, 300) would count as having travelled that far from the origin.
  if (mouseKnown_) mouseTravel_ += pos - mousePos_;
  mousePos_ = pos;
  mouseKnown_ = true;
}

void InputState::MouseMove(Vec2 pos) { MoveMouseTo(pos); }
// Adds travel but leaves the position alone. MouseMove adds to the same sum, so one movement
// should not be reported through both.
void InputState::MouseMotion(Vec2 delta) { mouseTravel_ += delta; }

void InputState::MouseButton(int b, bool down) {
  if (b < 0 || b >= kMouseButtonCount || buttonHeld_[b] == down) return;
  buttonHeld_[b] = down;
  (down ? buttonDown_ : buttonUp_)[b] = true;
}

void InputState::SetKey(Key k, bool down) {
  if (!ValidKey(k)) return;
  auto c = static_cast<size_t>(k);
  // Repeated events for an unchanged key, such as auto-repeat, create no new edge. A key pressed
  // and released within one frame sets both edges while reading as not held; only touches are
  // spread over frames.
  if (keyHeld_[c] == down) return;
  keyHeld_[c] = down;
  (down ? keyDown_ : keyUp_)[c] = true;
}

void InputState::SetPadButton(PadButton b, bool down) {
  auto c = static_cast<size_t>(b);
  if (c >= padHeld_.size() || padHeld_[c] == down) return;
  padHeld_[c] = down;
  (down ? padDown_ : padUp_)[c] = true;
}
bool InputState::GetPadButton(PadButton b) const {
  auto c = static_cast<size_t>(b);
  return c < padHeld_.size() && padHeld_[c];
}
bool InputState::GetPadButtonDown(PadButton b) const {
  auto c = static_cast<size_t>(b);
  return c < padDown_.size() && padDown_[c];
}
bool InputState::GetPadButtonUp(PadButton b) const {
  auto c = static_cast<size_t>(b);
  return c < padUp_.size() && padUp_[c];
}

void InputState::Axis(std::string_view name, float value) {
  // A NaN or infinity would spoil the running sums below for the rest of the frame, or stay in an
  // axis slot until its next report.
  if (!std::isfinite(value)) return;
  if (name == kMouseX) {
    // Mouse and wheel values add up and are cleared each frame, whereas a named axis below
    // replaces its value and keeps it until the next report.
    mouseAxisAdd_.x += value;
  } else if (name == kMouseY) {
    mouseAxisAdd_.y += value;
  } else if (name == kScrollWheel) {
    scroll_ += value;
  } else if (auto* a = const_cast<AxisSlot*>(FindAxis(name))) {
    a->analog = value;
  } else if (axes_.size() < kMaxAxes) {
    axes_.push_back({std::string(name), value, 0});
  } else {
    Log::Warning(fmt::format("input: too many axes, \"{}\" ignored", name));
  }
}

// Converts wheel notches to axis units; a wheel value passed through Axis is added unscaled.
void InputState::Scroll(float notches) {
  if (std::isfinite(notches)) scroll_ += notches * kScrollPerNotch;
}

void InputState::SetPointerOverUI(int pointerId, bool over) {
  // Any negative id stands for the mouse. A touch's flag is carried from frame to frame until it
  // is set again or the touch goes away; ids without a touch are ignored.
  if (pointerId < 0) {
    mouseOverUI_ = over;
    return;
  }
  int s = FindSlot(pointerId);
  if (s >= 0) touchOverUI_[s] = over;
}

const Touch& InputState::GetTouch(int i) const {
  static const Touch none{};
  return i >= 0 && i < touchCount_ ? touches_[i] : none;
}

// The pointer refers to a slot, not to a finger: the next BeginFrame may move another touch into
// it, so it should not be kept across frames.
const Touch* InputState::FindTouch(int fingerId) const {
  int s = FindSlot(fingerId);
  return s < 0 ? nullptr : &touches_[s];
}

bool InputState::GetMouseButton(int b) const { return b >= 0 && b < kMouseButtonCount && buttonHeld_[b]; }
bool InputState::GetMouseButtonDown(int b) const { return b >= 0 && b < kMouseButtonCount && buttonDown_[b]; }
bool InputState::GetMouseButtonUp(int b) const { return b >= 0 && b < kMouseButtonCount && buttonUp_[b]; }
bool InputState::GetKey(Key k) const { return ValidKey(k) && keyHeld_[static_cast<size_t>(k)]; }
bool InputState::GetKeyDown(Key k) const { return ValidKey(k) && keyDown_[static_cast<size_t>(k)]; }
bool InputState::GetKeyUp(Key k) const { return ValidKey(k) && keyUp_[static_cast<size_t>(k)]; }

const InputState::AxisSlot* InputState::FindAxis(std::string_view name) const {
  for (auto& a : axes_)
    if (a.name == name) return &a;
  return nullptr;
}

// A controller's B cancels as the Cancel keys do.
bool InputState::GetAction(Action a) const {
  return GetKey(bindings_.Get(a, 0)) || GetKey(bindings_.Get(a, 1)) || (a == Action::Cancel && GetPadButton(PadButton::B));
}
bool InputState::GetActionDown(Action a) const {
  return GetKeyDown(bindings_.Get(a, 0)) || GetKeyDown(bindings_.Get(a, 1)) ||
         (a == Action::Cancel && GetPadButtonDown(PadButton::B));
}
bool InputState::GetActionUp(Action a) const {
  // Edges belong to single keys: with the default bindings, releasing A while Left is still held
  // reports CameraLeft as up although GetAction stays true.
  return GetKeyUp(bindings_.Get(a, 0)) || GetKeyUp(bindings_.Get(a, 1)) ||
         (a == Action::Cancel && GetPadButtonUp(PadButton::B));
}

float InputState::KeyAxisRaw(int which) const {
  float keys = which == 0 ? float(GetAction(Action::CameraRight)) - float(GetAction(Action::CameraLeft))
                          : float(GetAction(Action::CameraForward)) - float(GetAction(Action::CameraBack));
  // Opposite keys cancel out, and the stick is added before clamping: the right key with a stick
  // at 0.5 gives 1, the left key with the same stick gives -0.5.
  return mathf::Clamp(keys + axes_[which].analog, -1.0f, 1.0f);
}

// Moves towards the target at kAxisKeyRate per second; reversing direction starts from 0.
float InputState::Smooth(float from, float target) const {
  // Going from -0.4 towards 1 restarts at 0, so a reversal responds at once. A target of 0 is
  // excluded, so letting go glides back from the current value.
  if (target != 0 && from != 0 && (target > 0) != (from > 0)) from = 0;
  return mathf::MoveTowards(from, target, kAxisKeyRate * dt_);
}

float InputState::GetAxisRaw(std::string_view name) const {
  // Sensitivity applies to pointer travel only; values fed in through Axis are added as they are.
  if (name == kMouseX) return mouseTravel_.x * mouseSensitivity_ + mouseAxisAdd_.x;
  if (name == kMouseY) return mouseTravel_.y * mouseSensitivity_ + mouseAxisAdd_.y;
  if (name == kScrollWheel) return scroll_;
  if (name == axes_[0].name) return KeyAxisRaw(0);
  if (name == axes_[1].name) return KeyAxisRaw(1);
  if (const AxisSlot* a = FindAxis(name)) return a->analog;
  // Each unknown name is remembered so that polling it every frame logs a single warning.
  if (std::find(reportedUnknown_.begin(), reportedUnknown_.end(), name) == reportedUnknown_.end()) {
    reportedUnknown_.emplace_back(name);
    Log::Warning(fmt::format("input: no axis named \"{}\"; it reads 0", name));
  }
  return 0;
}

float InputState::GetAxis(std::string_view name) const {
  // Computes the smoothed value without storing it, so repeated reads in a frame do not advance it
  // further; BeginFrame does the storing.
  if (name == axes_[0].name) return Smooth(axes_[0].smoothed, KeyAxisRaw(0));
  if (name == axes_[1].name) return Smooth(axes_[1].smoothed, KeyAxisRaw(1));
  return GetAxisRaw(name);
}

// For the two main axes the keys are tested one by one, since left and right held together give an
// axis value of 0 but still count as pressed.
bool InputState::GetButton(std::string_view name) const {
  if (name == axes_[0].name)
    return GetAction(Action::CameraLeft) || GetAction(Action::CameraRight) || axes_[0].analog != 0;
  if (name == axes_[1].name)
    return GetAction(Action::CameraForward) || GetAction(Action::CameraBack) || axes_[1].analog != 0;
  return GetAxisRaw(name) != 0;
}

bool InputState::IsPointerOverUI(int pointerId) const {
  if (pointerId < 0) return mouseOverUI_;
  int s = FindSlot(pointerId);
  return s >= 0 && touchOverUI_[s];
}

// ---------------------------------------------------------------- Input

namespace {
InputState& BuiltInState() {
  static InputState s;
  return s;
}
InputState* g_active = nullptr;
}  // namespace

InputState& Input::State() { return g_active ? *g_active : BuiltInState(); }
// Only the pointer is kept, so the caller must keep the state alive until another is set or the
// engine resets. Null returns to the built-in state.
void Input::SetState(InputState* state) { g_active = state; }

// A new run starts with nothing held or touched, reading the engine's own input state.
ORV_ON_ENGINE_RESET("input", [] {
  // An installed state is detached but not cleared; only the built-in one is reset, and its key
  // bindings carry over into the new run.
  g_active = nullptr;
  BuiltInState().Reset();
});

}  // namespace plat
