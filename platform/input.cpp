#include "platform/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <fmt/core.h>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/log.h"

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
  if (EqualsNoCase(name, "Enter")) return Key::Return;
  if (EqualsNoCase(name, "Esc")) return Key::Escape;
  return std::nullopt;
}

// ---------------------------------------------------------------- InputState

InputState::InputState() {
  axes_.reserve(kMaxAxes);
  axes_.push_back({"Horizontal"});
  axes_.push_back({"Vertical"});
}

void InputState::Reset() {
  touches_ = {};
  touchOverUI_ = {};
  touchCount_ = 0;
  heldCount_ = 0;
  mouseFinger_ = -1;
  keyHeld_.reset();
  keyDown_.reset();
  keyUp_.reset();
  buttonHeld_ = {};
  buttonDown_ = {};
  buttonUp_ = {};
  mousePos_ = {};
  mouseKnown_ = false;
  mouseOverUI_ = false;
  mouseTravel_ = {};
  mouseAxisAdd_ = {};
  scroll_ = 0;
  for (auto& a : axes_) a.analog = a.smoothed = 0;
  cursorVisible_ = true;
}

void InputState::SetScreenSize(int width, int height) {
  screenW_ = std::max(1, width);
  screenH_ = std::max(1, height);
}

Vec2 InputState::WindowToScreen(Vec2 p, Vec2 windowSize) const {
  float ww = windowSize.x > 0 ? windowSize.x : static_cast<float>(screenW_);
  float wh = windowSize.y > 0 ? windowSize.y : static_cast<float>(screenH_);
  return {p.x * static_cast<float>(screenW_) / ww, (wh - p.y) * static_cast<float>(screenH_) / wh};
}

void InputState::BeginFrame(float dt) {
  // What "Horizontal"/"Vertical" read last frame becomes the start of this frame's smoothing.
  for (int i = 0; i < 2; ++i) axes_[i].smoothed = Smooth(axes_[i].smoothed, KeyAxisRaw(i));
  dt_ = std::max(0.0f, dt);
  ++frame_;

  keyDown_.reset();
  keyUp_.reset();
  buttonDown_ = {};
  buttonUp_ = {};
  mouseTravel_ = {};
  mouseAxisAdd_ = {};
  scroll_ = 0;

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
  if (touchCount_ == kMaxTouches) return;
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
  t.deltaPosition += pos - t.position;
  t.position = pos;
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
  if (t.phase == TouchPhase::Began && HoldBack(kind, fingerId, pos)) return;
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
  if (mouseKnown_) mouseTravel_ += pos - mousePos_;
  mousePos_ = pos;
  mouseKnown_ = true;
}

void InputState::MouseMove(Vec2 pos) { MoveMouseTo(pos); }
void InputState::MouseMotion(Vec2 delta) { mouseTravel_ += delta; }

void InputState::MouseButton(int b, bool down) {
  if (b < 0 || b >= kMouseButtonCount || buttonHeld_[b] == down) return;
  buttonHeld_[b] = down;
  (down ? buttonDown_ : buttonUp_)[b] = true;
}

void InputState::SetKey(Key k, bool down) {
  if (!ValidKey(k)) return;
  auto c = static_cast<size_t>(k);
  if (keyHeld_[c] == down) return;
  keyHeld_[c] = down;
  (down ? keyDown_ : keyUp_)[c] = true;
}

void InputState::Axis(std::string_view name, float value) {
  if (!std::isfinite(value)) return;
  if (name == kMouseX) {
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

void InputState::Scroll(float notches) {
  if (std::isfinite(notches)) scroll_ += notches * kScrollPerNotch;
}

void InputState::SetPointerOverUI(int pointerId, bool over) {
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

float InputState::KeyAxisRaw(int which) const {
  auto held = [&](Key a, Key b) { return GetKey(a) || GetKey(b); };
  float keys = which == 0 ? float(held(Key::D, Key::Right)) - float(held(Key::A, Key::Left))
                          : float(held(Key::W, Key::Up)) - float(held(Key::S, Key::Down));
  return mathf::Clamp(keys + axes_[which].analog, -1.0f, 1.0f);
}

// Moves towards the target at kAxisKeyRate per second; reversing direction starts from 0.
float InputState::Smooth(float from, float target) const {
  if (target != 0 && from != 0 && (target > 0) != (from > 0)) from = 0;
  return mathf::MoveTowards(from, target, kAxisKeyRate * dt_);
}

float InputState::GetAxisRaw(std::string_view name) const {
  if (name == kMouseX) return mouseTravel_.x * mouseSensitivity_ + mouseAxisAdd_.x;
  if (name == kMouseY) return mouseTravel_.y * mouseSensitivity_ + mouseAxisAdd_.y;
  if (name == kScrollWheel) return scroll_;
  if (name == axes_[0].name) return KeyAxisRaw(0);
  if (name == axes_[1].name) return KeyAxisRaw(1);
  if (const AxisSlot* a = FindAxis(name)) return a->analog;
  if (std::find(reportedUnknown_.begin(), reportedUnknown_.end(), name) == reportedUnknown_.end()) {
    reportedUnknown_.emplace_back(name);
    Log::Warning(fmt::format("input: no axis named \"{}\"; it reads 0", name));
  }
  return 0;
}

float InputState::GetAxis(std::string_view name) const {
  if (name == axes_[0].name) return Smooth(axes_[0].smoothed, KeyAxisRaw(0));
  if (name == axes_[1].name) return Smooth(axes_[1].smoothed, KeyAxisRaw(1));
  return GetAxisRaw(name);
}

bool InputState::GetButton(std::string_view name) const {
  if (name == axes_[0].name)
    return GetKey(Key::A) || GetKey(Key::D) || GetKey(Key::Left) || GetKey(Key::Right) || axes_[0].analog != 0;
  if (name == axes_[1].name)
    return GetKey(Key::W) || GetKey(Key::S) || GetKey(Key::Up) || GetKey(Key::Down) || axes_[1].analog != 0;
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
void Input::SetState(InputState* state) { g_active = state; }

// ---------------------------------------------------------------- InputEvent

void InputEvent::ApplyTo(InputState& s) const {
  switch (type) {
    case Type::TouchDown: s.TouchDown(id, pos); break;
    case Type::TouchMove: s.TouchMove(id, pos); break;
    case Type::TouchUp: s.TouchUp(id, pos); break;
    case Type::TouchCancel: s.TouchCancel(id); break;
    case Type::MouseMove: s.MouseMove(pos); break;
    case Type::MouseMotion: s.MouseMotion(pos); break;
    case Type::MouseButton: s.MouseButton(id, down); break;
    case Type::Key: s.SetKey(key, down); break;
    case Type::Axis: s.Axis(axis, value); break;
    case Type::Scroll: s.Scroll(value); break;
  }
}

// ---------------------------------------------------------------- InputScript

void InputScript::Add(int frame, InputEvent e) {
  auto at = std::upper_bound(entries_.begin(), entries_.end(), frame,
                             [](int f, const Entry& x) { return f < x.frame; });
  entries_.insert(at, Entry{frame, std::move(e)});
}

void InputScript::ApplyFrame(int frame, InputState& state) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), frame,
                             [](const Entry& x, int f) { return x.frame < f; });
  for (; it != entries_.end() && it->frame == frame; ++it) it->event.ApplyTo(state);
}

using Builder = InputScript::Builder;
using T = InputEvent::Type;

namespace {
InputEvent Ev(T type, int id, Vec2 pos = {}) {
  InputEvent e;
  e.type = type;
  e.id = id;
  e.pos = pos;
  return e;
}
InputEvent ButtonEv(int button, bool down) {
  InputEvent e = Ev(T::MouseButton, button);
  e.down = down;
  return e;
}
InputEvent KeyEv(Key k, bool down) {
  InputEvent e = Ev(T::Key, 0);
  e.key = k;
  e.down = down;
  return e;
}
InputEvent AxisEv(std::string_view name, float v) {
  InputEvent e = Ev(T::Axis, 0);
  e.axis = std::string(name);
  e.value = v;
  return e;
}
InputEvent ScrollEv(float notches) {
  InputEvent e = Ev(T::Scroll, 0);
  e.value = notches;
  return e;
}
}  // namespace

Builder& Builder::Add(int frame, InputEvent e) {
  script_.Add(frame, std::move(e));
  return *this;
}
Builder& Builder::TouchDown(Vec2 p, int f) { return Add(frame_, Ev(T::TouchDown, f, p)); }
Builder& Builder::TouchMove(Vec2 p, int f) { return Add(frame_, Ev(T::TouchMove, f, p)); }
Builder& Builder::TouchUp(Vec2 p, int f) { return Add(frame_, Ev(T::TouchUp, f, p)); }
Builder& Builder::TouchCancel(int f) { return Add(frame_, Ev(T::TouchCancel, f)); }
Builder& Builder::MouseMove(Vec2 p) { return Add(frame_, Ev(T::MouseMove, 0, p)); }
Builder& Builder::MouseMotion(Vec2 d) { return Add(frame_, Ev(T::MouseMotion, 0, d)); }
Builder& Builder::MouseButton(int b, bool down) { return Add(frame_, ButtonEv(b, down)); }
Builder& Builder::KeyDown(Key k) { return Add(frame_, KeyEv(k, true)); }
Builder& Builder::KeyUp(Key k) { return Add(frame_, KeyEv(k, false)); }
Builder& Builder::Axis(std::string_view name, float v) {
  return Add(frame_, AxisEv(name, v));
}
Builder& Builder::Scroll(float n) { return Add(frame_, ScrollEv(n)); }

Builder& Builder::Tap(Vec2 p, int f) {
  Add(frame_, Ev(T::TouchDown, f, p));
  return Add(frame_ + 1, Ev(T::TouchUp, f, p));
}

Builder& Builder::Drag(Vec2 from, Vec2 to, int frames, int f) {
  frames = std::max(1, frames);
  Add(frame_, Ev(T::TouchDown, f, from));
  for (int i = 1; i <= frames; ++i)
    Add(frame_ + i, Ev(T::TouchMove, f, i == frames ? to : from + (to - from) * (float(i) / float(frames))));
  return Add(frame_ + frames + 1, Ev(T::TouchUp, f, to));
}

Builder& Builder::Press(Key k, int frames) {
  Add(frame_, KeyEv(k, true));
  return Add(frame_ + std::max(1, frames), KeyEv(k, false));
}

Builder& Builder::Click(Vec2 p, int b) {
  Add(frame_, Ev(T::MouseMove, 0, p));
  Add(frame_, ButtonEv(b, true));
  return Add(frame_ + 1, ButtonEv(b, false));
}

Builder& Builder::MouseDrag(Vec2 from, Vec2 to, int frames, int b) {
  frames = std::max(1, frames);
  Add(frame_, Ev(T::MouseMove, 0, from));
  Add(frame_, ButtonEv(b, true));
  for (int i = 1; i <= frames; ++i)
    Add(frame_ + i, Ev(T::MouseMove, 0, i == frames ? to : from + (to - from) * (float(i) / float(frames))));
  return Add(frame_ + frames + 1, ButtonEv(b, false));
}

// ---------------------------------------------------------------- JSON

namespace {

using nlohmann::json;

const char* TypeName(T t) {
  switch (t) {
    case T::TouchDown: return "touchDown";
    case T::TouchMove: return "touchMove";
    case T::TouchUp: return "touchUp";
    case T::TouchCancel: return "touchCancel";
    case T::MouseMove: return "mouseMove";
    case T::MouseMotion: return "mouseMotion";
    case T::MouseButton: return "mouseButton";
    case T::Key: return "key";
    case T::Axis: return "axis";
    case T::Scroll: return "scroll";
  }
  return "";
}

json Pos(Vec2 p) { return json::array({p.x, p.y}); }

// Reads one entry's fields, collecting problems instead of stopping at the first.
class EntryReader {
 public:
  EntryReader(const json& e, std::vector<std::string>& problems) : e_(e), problems_(problems) {}

  bool Has(const char* name) const { return e_.contains(name); }
  void Allow(std::initializer_list<const char*> names) {
    for (auto& [k, v] : e_.items()) {
      bool known = k == "frame" || k == "type";
      for (const char* n : names) known = known || k == n;
      if (!known) problems_.push_back(fmt::format("unknown field \"{}\"", k));
    }
  }
  int Int(const char* name, std::optional<int> def, int min, int max) {
    if (!e_.contains(name)) return Missing(name, def);
    const json& v = e_[name];
    if (!v.is_number_integer()) return Bad(name, "a whole number", def);
    auto x = v.get<int64_t>();
    if (x < min || x > max) {
      problems_.push_back(max == INT32_MAX ? fmt::format("\"{}\" is {}, must be at least {}", name, x, min)
                                           : fmt::format("\"{}\" is {}, must be {} to {}", name, x, min, max));
      return def.value_or(min);
    }
    return static_cast<int>(x);
  }
  float Number(const char* name) {
    if (!e_.contains(name)) return Missing(name, std::nullopt), 0.0f;
    const json& v = e_[name];
    if (!v.is_number() || !std::isfinite(v.get<double>())) return Bad(name, "a number", 0), 0.0f;
    return v.get<float>();
  }
  bool Bool(const char* name) {
    if (!e_.contains(name)) return Missing(name, std::nullopt), false;
    if (!e_[name].is_boolean()) return Bad(name, "true or false", 0), false;
    return e_[name].get<bool>();
  }
  Vec2 Point(const char* name) {
    if (!e_.contains(name)) return Missing(name, std::nullopt), Vec2{};
    const json& v = e_[name];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
        !std::isfinite(v[0].get<double>()) || !std::isfinite(v[1].get<double>()))
      return Bad(name, "a point [x, y]", 0), Vec2{};
    return {v[0].get<float>(), v[1].get<float>()};
  }
  std::string String(const char* name) {
    if (!e_.contains(name)) return Missing(name, std::nullopt), std::string();
    if (!e_[name].is_string() || e_[name].get<std::string>().empty()) return Bad(name, "a name", 0), std::string();
    return e_[name].get<std::string>();
  }
  Key KeyField(const char* name) {
    if (!e_.contains(name)) return Missing(name, std::nullopt), Key::None;
    const json& v = e_[name];
    if (v.is_string()) {
      if (auto k = KeyFromName(v.get<std::string>())) return *k;
      problems_.push_back(fmt::format("unknown key \"{}\"", v.get<std::string>()));
      return Key::None;
    }
    if (v.is_number_integer()) return static_cast<Key>(Int(name, std::nullopt, 1, kKeyCount - 1));
    return Bad(name, "a key name or code", 0), Key::None;
  }

 private:
  int Missing(const char* name, std::optional<int> def) {
    if (!def) problems_.push_back(fmt::format("missing \"{}\"", name));
    return def.value_or(0);
  }
  int Bad(const char* name, const char* what, std::optional<int> def) {
    problems_.push_back(fmt::format("\"{}\" must be {}, not {}", name, what, e_[name].dump()));
    return def.value_or(0);
  }
  const json& e_;
  std::vector<std::string>& problems_;
};

}  // namespace

json InputScript::ToJson() const {
  json list = json::array();
  for (const Entry& en : entries_) {
    const InputEvent& e = en.event;
    json j = {{"frame", en.frame}, {"type", TypeName(e.type)}};
    switch (e.type) {
      case T::TouchDown:
      case T::TouchMove:
      case T::TouchUp: j["finger"] = e.id; j["pos"] = Pos(e.pos); break;
      case T::TouchCancel: j["finger"] = e.id; break;
      case T::MouseMove: j["pos"] = Pos(e.pos); break;
      case T::MouseMotion: j["delta"] = Pos(e.pos); break;
      case T::MouseButton: j["button"] = e.id; j["down"] = e.down; break;
      case T::Key: {
        std::string_view n = KeyName(e.key);
        if (n.empty()) j["key"] = static_cast<int>(e.key); else j["key"] = n;
        j["down"] = e.down;
        break;
      }
      case T::Axis: j["name"] = e.axis; j["value"] = e.value; break;
      case T::Scroll: j["delta"] = e.value; break;
    }
    list.push_back(std::move(j));
  }
  return json{{"events", std::move(list)}};
}

std::optional<InputScript> InputScript::FromJson(const json& j, std::string_view source,
                                                 std::vector<std::string>* errors) {
  std::vector<std::string> found;
  auto report = [&](std::string msg) { found.push_back(std::move(msg)); };
  const json* list = &j;
  if (j.is_object()) {
    for (auto& [k, v] : j.items())
      if (k != "events") report(fmt::format("{}: unknown field \"{}\"", source, k));
    if (!j.contains("events")) report(fmt::format("{}: missing \"events\"", source));
    else list = &j["events"];
  }
  InputScript script;
  if (!list->is_array()) {
    if (found.empty()) report(fmt::format("{}: events must be a list of events", source));
  } else {
    static const std::set<std::string> kTypes = {"touchDown", "touchMove", "touchUp", "touchCancel", "mouseMove",
                                                 "mouseMotion", "mouseButton", "key", "axis", "scroll", "tap",
                                                 "drag", "mouseDrag", "press", "click"};
    for (size_t i = 0; i < list->size(); ++i) {
      const json& e = (*list)[i];
      std::vector<std::string> problems;
      if (!e.is_object()) {
        report(fmt::format("{}: events[{}]: must be an object, not {}", source, i, e.dump()));
        continue;
      }
      EntryReader r(e, problems);
      int frame = r.Int("frame", std::nullopt, 0, INT32_MAX);
      std::string type;
      if (!e.contains("type") || !e["type"].is_string()) problems.push_back("missing \"type\"");
      else if (!kTypes.contains(type = e["type"].get<std::string>()))
        problems.push_back(fmt::format("unknown type \"{}\"", type));

      InputScript one;
      Builder b = one.At(frame);
      auto finger = [&] { return r.Int("finger", 0, 0, INT32_MAX); };
      auto button = [&] { return r.Int("button", 0, 0, kMouseButtonCount - 1); };
      auto frames = [&] { return r.Int("frames", std::nullopt, 1, 100000); };
      if (type == "touchDown" || type == "touchMove" || type == "touchUp") {
        r.Allow({"finger", "pos"});
        int f = finger();
        Vec2 p = r.Point("pos");
        if (type == "touchDown") b.TouchDown(p, f);
        else if (type == "touchMove") b.TouchMove(p, f);
        else b.TouchUp(p, f);
      } else if (type == "touchCancel") {
        r.Allow({"finger"});
        b.TouchCancel(finger());
      } else if (type == "mouseMove") {
        r.Allow({"pos"});
        b.MouseMove(r.Point("pos"));
      } else if (type == "mouseMotion") {
        r.Allow({"delta"});
        b.MouseMotion(r.Point("delta"));
      } else if (type == "mouseButton") {
        r.Allow({"button", "down"});
        int btn = button();
        b.MouseButton(btn, r.Bool("down"));
      } else if (type == "key") {
        r.Allow({"key", "down"});
        Key k = r.KeyField("key");
        bool down = r.Bool("down");
        down ? b.KeyDown(k) : b.KeyUp(k);
      } else if (type == "axis") {
        r.Allow({"name", "value"});
        std::string name = r.String("name");
        b.Axis(name, r.Number("value"));
      } else if (type == "scroll") {
        r.Allow({"delta"});
        b.Scroll(r.Number("delta"));
      } else if (type == "tap") {
        r.Allow({"finger", "pos"});
        int f = finger();
        b.Tap(r.Point("pos"), f);
      } else if (type == "drag") {
        r.Allow({"finger", "from", "to", "frames"});
        int f = finger();
        Vec2 from = r.Point("from"), to = r.Point("to");
        b.Drag(from, to, frames(), f);
      } else if (type == "mouseDrag") {
        r.Allow({"button", "from", "to", "frames"});
        int btn = button();
        Vec2 from = r.Point("from"), to = r.Point("to");
        b.MouseDrag(from, to, frames(), btn);
      } else if (type == "press") {
        r.Allow({"key", "frames"});
        Key k = r.KeyField("key");
        b.Press(k, r.Int("frames", 1, 1, 100000));
      } else if (type == "click") {
        r.Allow({"button", "pos"});
        int btn = button();
        b.Click(r.Point("pos"), btn);
      }
      for (auto& p : problems) report(fmt::format("{}: events[{}]: {}", source, i, p));
      if (problems.empty())
        for (auto& en : one.entries_) script.Add(en.frame, std::move(en.event));
    }
  }
  if (found.empty()) return script;
  if (errors)
    errors->insert(errors->end(), found.begin(), found.end());
  else
    for (auto& f : found) Log::Error(f);
  return std::nullopt;
}

std::optional<InputScript> InputScript::Load(const std::string& file, std::vector<std::string>* errors) {
  auto fail = [&](std::string msg) -> std::optional<InputScript> {
    if (errors) errors->push_back(std::move(msg));
    else Log::Error(msg);
    return std::nullopt;
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(fmt::format("{}: cannot open the input script", file));
  json j;
  try {
    j = json::parse(in);
  } catch (const json::exception& e) {
    return fail(fmt::format("{}: not valid JSON: {}", file, e.what()));
  }
  return FromJson(j, file, errors);
}

}  // namespace plat
