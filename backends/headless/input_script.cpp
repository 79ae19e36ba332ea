/*
 * Keeps input events in a list sorted by frame and replays them into an InputState, one frame per
 * ApplyFrame call. Builder calls break a gesture such as a drag into plain events, and each goes
 * through Builder::Add, which rejects frames that don't fit, before InputScript::Add places it.
 * FromJson makes those same builder calls, so a tap from JSON and a tap from code give equal
 * events. ToJson writes only the plain events, so a helper that was read in comes back out as its
 * parts.
 */
#include "backends/headless/input_script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <fmt/core.h>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/log.h"

namespace plat {

// ---------------------------------------------------------------- InputEvent

void InputEvent::ApplyTo(InputState& s) const {
  // Only the fields of the event's own type are read, so whoever builds an event can leave the
  // rest at their defaults.
  switch (type) {
    case Type::TouchDown: s.TouchDown(id, pos); break;
    case Type::TouchMove: s.TouchMove(id, pos); break;
    case Type::TouchUp: s.TouchUp(id, pos); break;
    case Type::TouchCancel: s.TouchCancel(id); break;
    case Type::TouchCancelAll: s.CancelAllTouches(); break;
    case Type::MouseMove: s.MouseMove(pos); break;
    case Type::MouseMotion: s.MouseMotion(pos); break;
    case Type::MouseButton: s.MouseButton(id, down); break;
    case Type::Key: s.SetKey(key, down); break;
    case Type::Axis: s.Axis(axis, value); break;
    case Type::Scroll: s.Scroll(value); break;
    // The pad button travels in `id` as an int, put there by the builder, and is cast back here.
    case Type::PadButton: s.SetPadButton(static_cast<plat::PadButton>(id), down); break;
    case Type::PadStick: s.PadStick(pos); break;
  }
}

// ---------------------------------------------------------------- InputScript

void InputScript::Add(int frame, InputEvent e) {
  // Finds the first entry of a later frame, so a new event lands behind those already on its own
  // frame. With frames 3, 5, 5, 8, another 5 goes in just before the 8. ApplyFrame relies on this
  // order, and so do helpers that put two events on one frame.
  auto at = std::upper_bound(entries_.begin(), entries_.end(), frame,
                             [](int f, const Entry& x) { return f < x.frame; });
  entries_.insert(at, Entry{frame, std::move(e)});
}

void InputScript::ApplyFrame(int64_t frame, InputState& state) const {
  // A fresh binary search each time, with no cursor kept, so frames may be skipped, repeated or
  // asked for in any order. With frames 3, 5, 5, 8, asking for 5 starts at the second entry and
  // applies two; asking for 4 starts at the same entry but applies nothing.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), frame,
                             [](const Entry& x, int64_t f) { return x.frame < f; });
  for (; it != entries_.end() && it->frame == frame; ++it) it->event.ApplyTo(state);
}

using Builder = InputScript::Builder;
using T = InputEvent::Type;

namespace {
InputEvent Ev(T type, int id, Vec2 pos = {}) {
  // `down` stays false unless the caller sets it, which PadPress uses for its release event.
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
  // The event keeps its own copy of the name, since the caller's view may not outlive the call.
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

Builder& Builder::Add(int64_t frame, InputEvent e) {
  // The frame is tested while still 64 bits wide, so a sum past the int range is seen rather than
  // wrapped. A Tap at frame 2147483647 stores the touch but has its lift at 2147483648 refused,
  // leaving half a gesture; FromJson checks for this before it calls a helper.
  if (frame > kLastFrame || frame < INT32_MIN) {
    Log::Error(fmt::format("input script: an event for frame {} is past the last frame a script holds ({}); "
                           "not added", frame, kLastFrame));
    return *this;
  }
  script_.Add(static_cast<int>(frame), std::move(e));
  return *this;
}
Builder& Builder::TouchDown(Vec2 p, int f) { return Add(frame_, Ev(T::TouchDown, f, p)); }
Builder& Builder::TouchMove(Vec2 p, int f) { return Add(frame_, Ev(T::TouchMove, f, p)); }
Builder& Builder::TouchUp(Vec2 p, int f) { return Add(frame_, Ev(T::TouchUp, f, p)); }
Builder& Builder::TouchCancel(int f) { return Add(frame_, Ev(T::TouchCancel, f)); }
Builder& Builder::TouchCancelAll() { return Add(frame_, Ev(T::TouchCancelAll, 0)); }
Builder& Builder::MouseMove(Vec2 p) { return Add(frame_, Ev(T::MouseMove, 0, p)); }
Builder& Builder::MouseMotion(Vec2 d) { return Add(frame_, Ev(T::MouseMotion, 0, d)); }
Builder& Builder::MouseButton(int b, bool down) { return Add(frame_, ButtonEv(b, down)); }
Builder& Builder::KeyDown(Key k) { return Add(frame_, KeyEv(k, true)); }
Builder& Builder::KeyUp(Key k) { return Add(frame_, KeyEv(k, false)); }
Builder& Builder::Axis(std::string_view name, float v) {
  return Add(frame_, AxisEv(name, v));
}
Builder& Builder::Scroll(float n) { return Add(frame_, ScrollEv(n)); }
Builder& Builder::PadButton(plat::PadButton b, bool down) {
  InputEvent e = Ev(T::PadButton, static_cast<int>(b));
  e.down = down;
  return Add(frame_, e);
}
Builder& Builder::PadPress(plat::PadButton b, int frames) {
  // The release is at least one frame later even for a count of zero or less, so press and release
  // never share a frame.
  PadButton(b, true);
  InputEvent e = Ev(T::PadButton, static_cast<int>(b));
  return Add(frame_ + std::max(1, frames), e);
}
Builder& Builder::PadStick(Vec2 v) { return Add(frame_, Ev(T::PadStick, 0, v)); }

// Helpers leave frame_ where it was, so the next call in the chain also starts on this frame
// unless Then comes between. At(10).Tap(p).Tap(q, 1) puts both fingers down on frame 10 and lifts
// both on 11.
Builder& Builder::Tap(Vec2 p, int f) {
  Add(frame_, Ev(T::TouchDown, f, p));
  return Add(frame_ + 1, Ev(T::TouchUp, f, p));
}

Builder& Builder::Drag(Vec2 from, Vec2 to, int frames, int f) {
  // At(10).Drag({0, 0}, {100, 0}, 4) touches on frame 10, moves to x = 25, 50, 75 and 100 on
  // frames 11 to 14, and lifts on 15. A count below 1 becomes 1, which also keeps the division
  // below from dividing by zero.
  frames = std::max(1, frames);
  Add(frame_, Ev(T::TouchDown, f, from));
  // The last step uses `to` itself rather than the computed point, so rounding can't make the drag
  // end slightly off its target.
  for (int i = 1; i <= frames; ++i)
    Add(frame_ + i, Ev(T::TouchMove, f, i == frames ? to : from + (to - from) * (float(i) / float(frames))));
  return Add(frame_ + frames + 1, Ev(T::TouchUp, f, to));
}

Builder& Builder::Press(Key k, int frames) {
  Add(frame_, KeyEv(k, true));
  // At(10).Press(k, 3) sends the down on frame 10 and the up on 13. At least one frame lies
  // between them.
  return Add(frame_ + std::max(1, frames), KeyEv(k, false));
}

Builder& Builder::Click(Vec2 p, int b) {
  // The move must be added before the press: both fall on the same frame and are applied in this
  // order, so the button goes down at `p` and not at the mouse's previous place.
  Add(frame_, Ev(T::MouseMove, 0, p));
  Add(frame_, ButtonEv(b, true));
  return Add(frame_ + 1, ButtonEv(b, false));
}

Builder& Builder::MouseDrag(Vec2 from, Vec2 to, int frames, int b) {
  frames = std::max(1, frames);
  // A mouse event carries either a position or a button, so the start takes two events where Drag
  // needs one, the move first. The later timing is the same as Drag's.
  Add(frame_, Ev(T::MouseMove, 0, from));
  Add(frame_, ButtonEv(b, true));
  for (int i = 1; i <= frames; ++i)
    Add(frame_ + i, Ev(T::MouseMove, 0, i == frames ? to : from + (to - from) * (float(i) / float(frames))));
  return Add(frame_ + frames + 1, ButtonEv(b, false));
}

// ---------------------------------------------------------------- JSON

namespace {

using nlohmann::json;

// These names must match the type names FromJson accepts, or a written script could not be read
// back. The switch has no default, so compilers can warn when a new type has no name.
const char* TypeName(T t) {
  switch (t) {
    case T::TouchDown: return "touchDown";
    case T::TouchMove: return "touchMove";
    case T::TouchUp: return "touchUp";
    case T::TouchCancel: return "touchCancel";
    case T::TouchCancelAll: return "touchCancelAll";
    case T::MouseMove: return "mouseMove";
    case T::MouseMotion: return "mouseMotion";
    case T::MouseButton: return "mouseButton";
    case T::Key: return "key";
    case T::Axis: return "axis";
    case T::Scroll: return "scroll";
    case T::PadButton: return "padButton";
    case T::PadStick: return "padStick";
  }
  return "";
}

json Pos(Vec2 p) { return json::array({p.x, p.y}); }

// Reads one entry's fields, collecting problems instead of stopping at the first.
class EntryReader {
 public:
  EntryReader(const json& e, std::vector<std::string>& problems) : e_(e), problems_(problems) {}

  bool Has(const char* name) const { return e_.contains(name); }
  // A field that is neither listed nor common to all entries is a problem, so a misspelt optional
  // field is reported instead of silently giving way to its default.
  void Allow(std::initializer_list<const char*> names) {
    for (auto& [k, v] : e_.items()) {
      bool known = k == "frame" || k == "type";
      for (const char* n : names) known = known || k == n;
      if (!known) problems_.push_back(fmt::format("unknown field \"{}\"", k));
    }
  }
  // On a problem this still returns a usable number, so the caller can go on and check the other
  // fields; the recorded problem keeps the entry out of the script. With default 1 and range 1 to
  // 100000, a missing field gives 1 quietly, 0 is reported and gives 1, and 2.5 is reported as not
  // whole.
  int Int(const char* name, std::optional<int> def, int min, int max) {
    if (!e_.contains(name)) return Missing(name, def);
    const json& v = e_[name];
    if (!v.is_number_integer()) return Bad(name, "a whole number", def);
    // Read as 64 bits so that a value such as 3000000000 is compared and reported as written, not
    // wrapped to an int first.
    auto x = v.get<int64_t>();
    if (x < min || x > max) {
      problems_.push_back(max == INT32_MAX ? fmt::format("\"{}\" is {}, must be at least {}", name, x, min)
                                           : fmt::format("\"{}\" is {}, must be {} to {}", name, x, min, max));
      return def.value_or(min);
    }
    return static_cast<int>(x);
  }
  float Number(const char* name) {
    // The comma calls Missing for its report, drops its int result and returns the zero value of
    // this method's own type. The readers below use the same form.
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
    // The order of the tests matters: the elements may be indexed only once the value is known to
    // be an array of two.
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
  // Takes both forms ToJson writes: a name, or a code for a key without one. Code 0 is refused, so
  // numbers run from 1 to kKeyCount - 1.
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
  // The default alone decides whether absence is a problem: with one, the field is optional and
  // nothing is reported.
  int Missing(const char* name, std::optional<int> def) {
    if (!def) problems_.push_back(fmt::format("missing \"{}\"", name));
    return def.value_or(0);
  }
  // Reports even when there is a default, since a wrong value is not the same as none. The field
  // must exist, because its value is quoted in the message.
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
    // Each case writes just the fields that FromJson allows for the type; an extra one would be
    // rejected there as unknown.
    switch (e.type) {
      case T::TouchDown:
      case T::TouchMove:
      case T::TouchUp: j["finger"] = e.id; j["pos"] = Pos(e.pos); break;
      case T::TouchCancel: j["finger"] = e.id; break;
      case T::TouchCancelAll: break;
      case T::MouseMove: j["pos"] = Pos(e.pos); break;
      case T::MouseMotion: j["delta"] = Pos(e.pos); break;
      case T::MouseButton: j["button"] = e.id; j["down"] = e.down; break;
      case T::Key: {
        std::string_view n = KeyName(e.key);
        // A key without a name is written as its number, which KeyField reads back.
        if (n.empty()) j["key"] = static_cast<int>(e.key); else j["key"] = n;
        j["down"] = e.down;
        break;
      }
      case T::Axis: j["name"] = e.axis; j["value"] = e.value; break;
      case T::Scroll: j["delta"] = e.value; break;
      case T::PadButton: j["button"] = PadButtonName(static_cast<plat::PadButton>(e.id)); j["down"] = e.down; break;
      case T::PadStick: j["value"] = Pos(e.pos); break;
    }
    list.push_back(std::move(j));
  }
  return json{{"events", std::move(list)}};
}

std::optional<InputScript> InputScript::FromJson(const json& j, std::string_view source,
                                                 std::vector<std::string>* errors) {
  // Collected apart from `errors`, so messages the caller already had there can't make a good
  // script fail.
  std::vector<std::string> found;
  auto report = [&](std::string msg) { found.push_back(std::move(msg)); };
  // Points at the bare list or at the "events" member. If an object has no "events" it stays on
  // the object, which then fails the array test; the found.empty() check there avoids a second
  // message for the same cause.
  const json* list = &j;
  if (j.is_object()) {
    // A recorded session is a script too: its header says where it was recorded.
    static const std::set<std::string> kHeader = {"recording", "build", "level", "levelDigest", "dataDigest",
                                                  "seed", "bot", "screens", "frameTimes", "actions"};
    for (auto& [k, v] : j.items())
      if (k != "events" && !kHeader.contains(k)) report(fmt::format("{}: unknown field \"{}\"", source, k));
    if (!j.contains("events")) report(fmt::format("{}: missing \"events\"", source));
    else list = &j["events"];
  }
  InputScript script;
  if (!list->is_array()) {
    if (found.empty()) report(fmt::format("{}: events must be a list of events", source));
  } else {
    static const std::set<std::string> kTypes = {"touchDown", "touchMove", "touchUp", "touchCancel", "touchCancelAll", "mouseMove",
                                                 "mouseMotion", "mouseButton", "key", "axis", "scroll", "tap",
                                                 "drag", "mouseDrag", "press", "click", "padButton", "padStick", "padPress"};
    for (size_t i = 0; i < list->size(); ++i) {
      const json& e = (*list)[i];
      // Gathered per entry, so each message can be given the entry's index and one bad entry
      // doesn't hide problems in the next.
      std::vector<std::string> problems;
      if (!e.is_object()) {
        report(fmt::format("{}: events[{}]: must be an object, not {}", source, i, e.dump()));
        continue;
      }
      EntryReader r(e, problems);
      int frame = r.Int("frame", std::nullopt, 0, kLastFrame);
      // Stays empty when the type is missing or not a string. Neither an empty nor an unknown type
      // matches a branch below, so no fields are checked for such an entry.
      std::string type;
      if (!e.contains("type") || !e["type"].is_string()) problems.push_back("missing \"type\"");
      else if (!kTypes.contains(type = e["type"].get<std::string>()))
        problems.push_back(fmt::format("unknown type \"{}\"", type));

      // The entry's events are built in a script of their own and moved over only if it had no
      // problems.
      InputScript one;
      Builder b = one.At(frame);
      // Lambdas, so a field is read, and reported if missing, only by the types that use it.
      auto finger = [&] { return r.Int("finger", 0, 0, INT32_MAX); };
      auto button = [&] { return r.Int("button", 0, 0, kMouseButtonCount - 1); };
      auto frames = [&] { return r.Int("frames", std::nullopt, 1, 100000); };
      // A helper's later events (a tap's lift, a drag's moves) must fit in the script too.
      auto fits = [&](int64_t later) {
        // Added in 64 bits, as the sum can pass the int range. A tap at frame 2147483647 needs one
        // more frame and is reported here.
        if (int64_t{frame} + later <= kLastFrame) return true;
        problems.push_back(fmt::format("\"frame\" is {}: a {} lasts {} more frame{}, past the last frame a script "
                                       "holds ({})", frame, type, later, later == 1 ? "" : "s", kLastFrame));
        return false;
      };
      if (type == "touchDown" || type == "touchMove" || type == "touchUp") {
        r.Allow({"finger", "pos"});
        // Fields are read in separate statements because C++ leaves the order of a call's
        // arguments open; this way problems come out in a fixed order.
        int f = finger();
        Vec2 p = r.Point("pos");
        if (type == "touchDown") b.TouchDown(p, f);
        else if (type == "touchMove") b.TouchMove(p, f);
        else b.TouchUp(p, f);
      } else if (type == "touchCancel") {
        r.Allow({"finger"});
        b.TouchCancel(finger());
      } else if (type == "touchCancelAll") {
        r.Allow({});
        b.TouchCancelAll();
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
      } else if (type == "tap" || type == "click") {
        const bool mouse = type == "click";
        r.Allow({mouse ? "button" : "finger", "pos"});
        int who = mouse ? button() : finger();
        Vec2 p = r.Point("pos");
        if (fits(1)) mouse ? b.Click(p, who) : b.Tap(p, who);
      } else if (type == "drag" || type == "mouseDrag") {
        const bool mouse = type == "mouseDrag";
        r.Allow({mouse ? "button" : "finger", "from", "to", "frames"});
        int who = mouse ? button() : finger();
        Vec2 from = r.Point("from"), to = r.Point("to");
        int n = frames();
        // One more than the moves, for the release on the frame after the last: a drag of 100
        // frames from frame 10 ends on 111.
        if (fits(int64_t{n} + 1)) mouse ? b.MouseDrag(from, to, n, who) : b.Drag(from, to, n, who);
      } else if (type == "padButton" || type == "padPress") {
        const bool press = type == "padPress";
        if (press) r.Allow({"button", "frames"});
        else r.Allow({"button", "down"});
        // Stays empty when the button is missing or unknown. The other fields are still read, so
        // their problems show up in the same pass, but no event is built.
        std::optional<plat::PadButton> pb;
        if (!e.contains("button") || !e["button"].is_string() || !(pb = PadButtonFromName(e["button"].get<std::string>())))
          problems.push_back("\"button\" must name a controller button (\"A\", \"B\", \"DPadUp\", ...)");
        if (press) {
          int n = r.Int("frames", 1, 1, 100000);
          if (pb && fits(n)) b.PadPress(*pb, n);
        } else {
          bool down = r.Bool("down");
          if (pb) b.PadButton(*pb, down);
        }
      } else if (type == "padStick") {
        r.Allow({"value"});
        b.PadStick(r.Point("value"));
      } else if (type == "press") {
        r.Allow({"key", "frames"});
        Key k = r.KeyField("key");
        // Optional here and for padPress, with a default of 1, while a drag has to state its
        // length.
        int n = r.Int("frames", 1, 1, 100000);
        if (fits(n)) b.Press(k, n);
      }
      for (auto& p : problems) report(fmt::format("{}: events[{}]: {}", source, i, p));
      // Entries may come in any frame order, as Add sorts them; events that share a frame keep
      // their order in the list.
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
  // Makes the same choice as FromJson: the caller's list if there is one, otherwise the log.
  auto fail = [&](std::string msg) -> std::optional<InputScript> {
    if (errors) errors->push_back(std::move(msg));
    else Log::Error(msg);
    return std::nullopt;
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(fmt::format("{}: cannot open the input script", file));
  json j;
  // The parser throws on malformed text; this turns it into an ordinary problem, so callers have
  // one way of failing to handle.
  try {
    j = json::parse(in);
  } catch (const json::exception& e) {
    return fail(fmt::format("{}: not valid JSON: {}", file, e.what()));
  }
  return FromJson(j, file, errors);
}

}  // namespace plat
