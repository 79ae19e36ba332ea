// Player input as plain data: touches, mouse, keys, named axes and the pointer-over-interface
// flags. A backend feeds an InputState once per frame (BeginFrame, then the frame's events); the
// game reads it through the class-wide Input calls. (Scripted input for tests and the simulator
// is the headless backend's: backends/headless/input_script.h.)
//
// Screen positions are pixels with the origin at the bottom-left corner, y up, on the screen the
// backend reports (platform/screen.h; a virtual 1280x720 one unless the backend sets another).
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace plat {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = -1;
  TouchPhase phase = TouchPhase::Canceled;
  Vec2 position;       // screen pixels
  Vec2 deltaPosition;  // movement since the previous frame
};

// Key codes: printable keys use their ASCII code (letters upper case), the others start at 256.
// Any code in [1, kKeyCount) is a valid key, so a backend can pass keys without a name here.
enum class Key : int16_t {
  None = 0,
  Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32,
  Alpha0 = '0', Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A = 'A', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Delete = 127,
  Up = 256, Down, Left, Right, Insert, Home, End, PageUp, PageDown,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
};
constexpr int kKeyCount = 512;
// "Escape", "R", "Space", "Up", "Alpha1", "F5", ...; "" for a code without a name.
std::string_view KeyName(Key k);
// The inverse of KeyName, ignoring case; nothing for an unknown name.
std::optional<Key> KeyFromName(std::string_view name);

// A game controller's buttons, by their place on the pad (A the lower face button).
enum class PadButton : uint8_t {
  A, B, X, Y, Back, Start, LeftShoulder, RightShoulder, DPadUp, DPadDown, DPadLeft, DPadRight, Count
};
constexpr int kPadButtonCount = static_cast<int>(PadButton::Count);
// "A", "B", ..., "DPadUp", "DPadDown", "DPadLeft", "DPadRight"; and back, ignoring case.
std::string_view PadButtonName(PadButton b);
std::optional<PadButton> PadButtonFromName(std::string_view name);

// What the game does on a key. Game code asks for an action (Input::GetActionDown(Action::Reload)),
// never for a key, so players can rebind them; each action has up to two keys.
enum class Action : uint8_t {
  Cancel,          // leave first-person mode, drop a tower being placed (Escape)
  Reload,          // first person (R)
  PreviousWeapon,  // first person (Q)
  NextWeapon,      // first person (E)
  Fire,            // first person, held (Space; the left mouse button always fires too)
  CameraLeft,      // overview camera panning and the "Horizontal"/"Vertical" axes
  CameraRight,
  CameraForward,
  CameraBack,
  Count
};
constexpr int kActionCount = static_cast<int>(Action::Count);
// "Cancel", "Reload", "PreviousWeapon", ..., "CameraBack" (settings files and the command line).
std::string_view ActionName(Action a);
std::optional<Action> ActionFromName(std::string_view name);  // ignores case

class KeyBindings {
 public:
  static constexpr int kSlots = 2;  // a main key and an alternative
  // Today's keys: Escape, R, Q, E, Space; A/Left, D/Right, W/Up, S/Down.
  static const KeyBindings& Defaults();
  KeyBindings() { *this = Defaults(); }
  // Key::None in a slot leaves it empty.
  Key Get(Action a, int slot = 0) const { return keys_[Index(a)][Clamp(slot)]; }
  void Set(Action a, int slot, Key k) { keys_[Index(a)][Clamp(slot)] = k; }
  bool operator==(const KeyBindings&) const = default;

 private:
  struct NoDefaults {};
  explicit KeyBindings(NoDefaults) {}
  static size_t Index(Action a) { return std::min<size_t>(static_cast<size_t>(a), kActionCount - 1); }
  static size_t Clamp(int slot) { return slot <= 0 ? 0 : kSlots - 1; }
  std::array<std::array<Key, kSlots>, kActionCount> keys_{};
};

// Mouse buttons: 0 left, 1 right, 2 middle, 3 and 4 the side buttons.
constexpr int kMouseButtonCount = 5;

// The whole input of one frame. Per-frame edges (a key or button went down or up, a touch
// began or ended) last from the event until the next BeginFrame.
class InputState {
 public:
  static constexpr int kMaxTouches = 10;
  static constexpr int kMaxAxes = 16;
  // One wheel notch reads as 0.1 on "Mouse ScrollWheel"; a pixel of mouse travel as 0.1 on
  // "Mouse X" / "Mouse Y" (SetMouseSensitivity changes the latter).
  static constexpr float kScrollPerNotch = 0.1f;
  // "Horizontal" and "Vertical" follow their keys at this rate per second (and fall back to 0
  // at the same rate), so key panning starts and stops smoothly; GetAxisRaw is the instant value.
  static constexpr float kAxisKeyRate = 3.0f;

  InputState();
  // Everything released, no touches, no edges; settings (emulation, sensitivity) kept.
  void Reset();

  // Settings.
  // A window pixel (top-left origin, y down, window of the given size) on the screen (Screen::width()
  // by Screen::height(), bottom-left origin).
  Vec2 WindowToScreen(Vec2 windowPixel, Vec2 windowSize) const;
  // While on (default), the first finger down also acts as the left mouse button at its position,
  // so a one-finger tap reads as a click.
  void SetTouchEmulatesMouse(bool on) { touchEmulatesMouse_ = on; }
  void SetMouseSensitivity(float axisPerPixel) { mouseSensitivity_ = axisPerPixel; }
  // The player's keys for the actions (and so for the camera axes); kept across Reset().
  void SetBindings(const KeyBindings& b) { bindings_ = b; }
  const KeyBindings& bindings() const { return bindings_; }
  // The key the player gave the action: its main key, or the alternative when there is none
  // (Key::None when neither is set).
  Key KeyFor(Action a) const { return bindings_.Get(a, 0) != Key::None ? bindings_.Get(a, 0) : bindings_.Get(a, 1); }

  // --- Feeding (backends, scripts) ---
  // Starts a frame of length dt (real seconds): drops touches that ended or were cancelled,
  // turns began/moved touches stationary, clears the pressed/released edges, the mouse travel
  // and the wheel, then replays events that were held back from the previous frame.
  void BeginFrame(float dt);
  void TouchDown(int fingerId, Vec2 pos);
  void TouchMove(int fingerId, Vec2 pos);
  void TouchUp(int fingerId, Vec2 pos);
  void TouchCancel(int fingerId);
  void CancelAllTouches();
  void MouseMove(Vec2 pos);
  // Relative travel with no position (the pointer is hidden and held in place).
  void MouseMotion(Vec2 delta);
  void MouseButton(int button, bool down);
  void SetKey(Key key, bool down);
  // An analog value (game controller stick, ...) held until changed. "Horizontal" and
  // "Vertical" add it to their keys; "Mouse X", "Mouse Y" and "Mouse ScrollWheel" add it to this
  // frame's value only; any other name is a new axis that reads this value.
  void Axis(std::string_view name, float value);
  void Scroll(float notches);  // positive: wheel turned away from the player
  // A game controller's button, and its first stick (-1..1 each way, up positive) as held now.
  void SetPadButton(PadButton b, bool down);
  void PadStick(Vec2 value) { padStick_ = value; }
  // Set by the interface layer: pointer -1 is the mouse, 0 and up a finger id.
  void SetPointerOverUI(int pointerId, bool over);
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

  // --- Reading ---
  // Frames begun so far minus one: 0 during the first frame, -1 before it. Scripts count the same way.
  int frame() const { return frame_; }
  int touchCount() const { return touchCount_; }
  // The i-th current touch, in the order they began; an empty touch (finger id -1) outside range.
  const Touch& GetTouch(int i) const;
  // The current touch of this finger, or null. Valid until the next event or BeginFrame.
  const Touch* FindTouch(int fingerId) const;
  Vec3 mousePosition() const { return {mousePos_.x, mousePos_.y, 0}; }
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  bool GetKey(Key k) const;
  bool GetKeyDown(Key k) const;
  bool GetKeyUp(Key k) const;
  // One of the action's keys is held / went down / went up this frame (for Cancel also a
  // controller's B).
  bool GetAction(Action a) const;
  bool GetActionDown(Action a) const;
  bool GetActionUp(Action a) const;
  // Axes: "Mouse X", "Mouse Y", "Mouse ScrollWheel", "Horizontal", "Vertical" and any name
  // given to Axis(). An unknown name reads 0 (and is reported once).
  float GetAxis(std::string_view name) const;
  float GetAxisRaw(std::string_view name) const;
  // An axis used as a button: one of its keys is held or its analog value is not 0.
  bool GetButton(std::string_view name) const;
  bool IsPointerOverUI(int pointerId = -1) const;
  bool cursorVisible() const { return cursorVisible_; }
  bool GetPadButton(PadButton b) const;
  bool GetPadButtonDown(PadButton b) const;
  bool GetPadButtonUp(PadButton b) const;
  Vec2 padStick() const { return padStick_; }

 private:
  enum class Deferred : uint8_t { Down, Move, Up, Cancel };
  struct Held {
    Deferred kind;
    int fingerId;
    Vec2 pos;
  };
  struct AxisSlot {
    std::string name;
    float analog = 0;    // held value from Axis()
    float smoothed = 0;  // key-driven axes: the value at the end of the previous frame
  };
  int FindSlot(int fingerId) const;
  bool HasHeldBack(int fingerId) const;
  bool HoldBack(Deferred kind, int fingerId, Vec2 pos);
  void EndTouch(int fingerId, Vec2 pos, TouchPhase phase, bool hasPos);
  void MoveMouseTo(Vec2 pos);
  const AxisSlot* FindAxis(std::string_view name) const;
  float KeyAxisRaw(int which) const;  // 0 Horizontal, 1 Vertical
  float Smooth(float from, float target) const;
  void ClearEdges();

  KeyBindings bindings_;
  bool touchEmulatesMouse_ = true;
  float mouseSensitivity_ = 0.1f;
  bool cursorVisible_ = true;
  int frame_ = -1;
  float dt_ = 0;

  std::array<Touch, kMaxTouches> touches_{};
  std::array<bool, kMaxTouches> touchOverUI_{};
  int touchCount_ = 0;
  std::array<Held, 2 * kMaxTouches> held_{};
  int heldCount_ = 0;
  int mouseFinger_ = -1;  // finger acting as the left button, -1 none

  std::bitset<kKeyCount> keyHeld_, keyDown_, keyUp_;
  std::bitset<kPadButtonCount> padHeld_, padDown_, padUp_;
  Vec2 padStick_;
  std::array<bool, kMouseButtonCount> buttonHeld_{}, buttonDown_{}, buttonUp_{};
  Vec2 mousePos_;
  bool mouseKnown_ = false;
  bool mouseOverUI_ = false;
  Vec2 mouseTravel_;   // pixels this frame
  Vec2 mouseAxisAdd_;  // axis units this frame, from Axis("Mouse X"/"Mouse Y")
  float scroll_ = 0;   // axis units this frame

  std::vector<AxisSlot> axes_;  // [0] Horizontal, [1] Vertical, then the backend's own
  mutable std::vector<std::string> reportedUnknown_;
};

// Class-wide access for the game; reads the active InputState, which the backend feeds.
class Input {
 public:
  static InputState& State();
  // Makes `state` the active one (tests); nullptr returns to the built-in state.
  static void SetState(InputState* state);

  static int touchCount() { return State().touchCount(); }
  static const Touch& GetTouch(int i) { return State().GetTouch(i); }
  static const Touch* FindTouch(int fingerId) { return State().FindTouch(fingerId); }
  static Vec3 mousePosition() { return State().mousePosition(); }
  static bool GetMouseButton(int b) { return State().GetMouseButton(b); }
  static bool GetMouseButtonDown(int b) { return State().GetMouseButtonDown(b); }
  static bool GetMouseButtonUp(int b) { return State().GetMouseButtonUp(b); }
  static bool GetKey(Key k) { return State().GetKey(k); }
  static bool GetKeyDown(Key k) { return State().GetKeyDown(k); }
  static bool GetKeyUp(Key k) { return State().GetKeyUp(k); }
  static bool GetAction(Action a) { return State().GetAction(a); }
  static bool GetActionDown(Action a) { return State().GetActionDown(a); }
  static bool GetActionUp(Action a) { return State().GetActionUp(a); }
  static Key KeyFor(Action a) { return State().KeyFor(a); }
  static float GetAxis(std::string_view name) { return State().GetAxis(name); }
  static float GetAxisRaw(std::string_view name) { return State().GetAxisRaw(name); }
  static bool GetButton(std::string_view name) { return State().GetButton(name); }
  static bool IsPointerOverUI(int pointerId = -1) { return State().IsPointerOverUI(pointerId); }
  static bool GetPadButton(PadButton b) { return State().GetPadButton(b); }
  static bool GetPadButtonDown(PadButton b) { return State().GetPadButtonDown(b); }
  static Vec2 padStick() { return State().padStick(); }
  static void SetPointerOverUI(int pointerId, bool over) { State().SetPointerOverUI(pointerId, over); }
  static bool cursorVisible() { return State().cursorVisible(); }
  static void SetCursorVisible(bool visible) { State().SetCursorVisible(visible); }
};

}  // namespace plat
