// Scripted input for the headless backend: events by frame number, built in code
// (script.At(10).Tap({640, 360})) or read from JSON, replayed into an InputState at the start
// of each frame. Tests and `orvan sim` use it; the game itself never sees a script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/input.h"

namespace plat {

// One fed event, as a script stores it.
struct InputEvent {
  enum class Type : uint8_t {
    TouchDown, TouchMove, TouchUp, TouchCancel, TouchCancelAll, MouseMove, MouseMotion, MouseButton, Key, Axis, Scroll,
    PadButton, PadStick
  };
  Type type = Type::MouseMove;
  int id = 0;        // finger id (touches) or button (MouseButton, PadButton)
  Vec2 pos;          // position, travel for MouseMotion, the stick's value for PadStick
  Key key = Key::None;
  bool down = false;  // MouseButton, Key, PadButton
  float value = 0;    // Axis value, Scroll notches
  std::string axis;   // Axis name

  void ApplyTo(InputState& state) const;
};

// Input by frame number. The headless backend calls ApplyFrame(n) right after BeginFrame of
// frame n; events of one frame are applied in the order they were added.
class InputScript {
 public:
  struct Entry {
    int frame;
    InputEvent event;
  };

  // Adds events starting at one frame: script.At(10).Tap({640, 360}).Then(5).Press(Key::Escape).
  class Builder {
   public:
    Builder(InputScript& script, int frame) : script_(script), frame_(frame) {}
    // The frame the next events go to.
    int64_t frame() const { return frame_; }
    Builder& Then(int frames) { frame_ += frames; return *this; }  // later frames from here on
    // Finger down now, up at the next frame.
    Builder& Tap(Vec2 pos, int finger = 0);
    // Finger down at `from` now; moves a step along the line on each of the next `frames`
    // frames, reaching `to` on the last; lifted the frame after.
    Builder& Drag(Vec2 from, Vec2 to, int frames, int finger = 0);
    // Key down now, up `frames` frames later.
    Builder& Press(Key key, int frames = 1);
    // Mouse moved to pos and the button pressed now, released at the next frame.
    Builder& Click(Vec2 pos, int button = 0);
    // As Drag, with the mouse and a held button.
    Builder& MouseDrag(Vec2 from, Vec2 to, int frames, int button = 0);
    Builder& TouchDown(Vec2 pos, int finger = 0);
    Builder& TouchMove(Vec2 pos, int finger = 0);
    Builder& TouchUp(Vec2 pos, int finger = 0);
    Builder& TouchCancel(int finger = 0);
    Builder& TouchCancelAll();  // every finger, as a window losing focus does
    Builder& MouseMove(Vec2 pos);
    Builder& MouseMotion(Vec2 delta);
    Builder& MouseButton(int button, bool down);
    Builder& KeyDown(Key key);
    Builder& KeyUp(Key key);
    Builder& Axis(std::string_view name, float value);
    Builder& Scroll(float notches);
    // A game controller: a button down and up, a button pressed now and released `frames`
    // frames later, and the first stick held at `value` from now on.
    Builder& PadButton(plat::PadButton b, bool down);
    Builder& PadPress(plat::PadButton b, int frames = 1);
    Builder& PadStick(Vec2 value);

   private:
    Builder& Add(int64_t frame, InputEvent e);
    InputScript& script_;
    int64_t frame_;  // wide, so that helpers reaching past kLastFrame are refused, not wrapped
  };

  // The last frame an event can be on. An event added for a later frame (a helper's release
  // one frame after kLastFrame, ...) is refused with an error in the log.
  static constexpr int kLastFrame = INT32_MAX;

  Builder At(int frame) { return Builder(*this, frame); }
  void Add(int frame, InputEvent e);
  // Applies the events of `frame` (none: nothing happens). Allocates nothing.
  void ApplyFrame(int64_t frame, InputState& state) const;
  const std::vector<Entry>& Entries() const { return entries_; }  // sorted by frame
  bool empty() const { return entries_.empty(); }
  int LastFrame() const { return entries_.empty() ? -1 : entries_.back().frame; }

  // JSON: {"events": [{"frame": 3, "type": "tap", "pos": [640, 360]}, ...]} or the bare list.
  // Types: touchDown touchMove touchUp touchCancel (finger, pos), touchCancelAll, mouseMove (pos), mouseMotion
  // (delta [x, y]), mouseButton (button, down), key (key, down), axis (name, value), scroll
  // (delta), padButton (button, down), padStick (value [x, y]), and the helpers tap (pos,
  // finger), drag and mouseDrag (from, to, frames, finger or button), press (key, frames),
  // padPress (button, frames), click (pos, button). Pad buttons by name ("A", "DPadLeft"). Keys by name ("Escape") or code (27).
  // An entry whose events would reach past kLastFrame is refused.
  // ToJson writes the plain events, one per entry.
  nlohmann::json ToJson() const;
  // Every problem is reported as "<source>: events[i]: problem"; any problem means no script.
  // Without `errors` the problems go to the log as errors.
  static std::optional<InputScript> FromJson(const nlohmann::json& j, std::string_view source,
                                             std::vector<std::string>* errors = nullptr);
  static std::optional<InputScript> Load(const std::string& file, std::vector<std::string>* errors = nullptr);

 private:
  std::vector<Entry> entries_;
};

}  // namespace plat
