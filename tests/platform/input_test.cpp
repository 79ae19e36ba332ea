/*
 * Exercises the per-frame input state: events for touches, buttons, keys, axes and controller pads
 * go in after BeginFrame, and the edges, positions and smoothed values a game would read are
 * checked before the next one. Events arrive by direct calls or from an InputScript, built in code
 * or parsed from JSON, whose ApplyFrame hands over the events of one frame number. A counting
 * operator new replaces the global one for the whole test program, and the last test uses it to
 * show that settled frames allocate nothing. Tests that change the shared Input or Screen state
 * put it back before they end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "backends/headless/input_script.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/screen.h"

using namespace plat;
using nlohmann::json;

// Counts heap allocations so the steady-state frame can be checked to make none.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Atomic because operator new can run on any thread. The count includes allocations of the test
// framework and of other tests, so only the difference between two readings means anything.
std::atomic<long> g_allocs{0};
}
void* operator new(std::size_t n) {
  ++g_allocs;
  // A request for 0 bytes becomes 1, because malloc(0) may return null and that would be taken for
  // running out of memory.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// Since C++14 a delete expression may call this sized form. It has to be replaced along with the
// plain one, as the memory comes from malloc and must go back through free.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr float kDt = 0.1f;

// Phases of every touch, "finger:phase" in list order, e.g. "0:Began 1:Stationary".
std::string Touches(const InputState& s) {
  // Indexed by the numeric value of the phase, so the order here must match the order of the enum;
  // a new phase needs a name here too, or the lookup reads past the end.
  static const char* names[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
  std::string out;
  for (int i = 0; i < s.touchCount(); ++i) {
    const Touch& t = s.GetTouch(i);
    if (!out.empty()) out += ' ';
    out += std::to_string(t.fingerId) + ":" + names[static_cast<int>(t.phase)];
  }
  return out;
}

// "held/down/up" of the left mouse button, e.g. "1/1/0".
std::string Left(const InputState& s) {
  return fmt::format("{}/{}/{}", int(s.GetMouseButton(0)), int(s.GetMouseButtonDown(0)), int(s.GetMouseButtonUp(0)));
}

TEST(Touches, PhasesAgeFrameByFrameAndDeltasAreMovementSinceLastFrame) {
  InputState s;
  s.BeginFrame(kDt);
  s.TouchDown(3, {100, 100});
  s.TouchMove(3, {110, 100});  // a move in the frame it began keeps it began
  EXPECT_EQ(Touches(s), "3:Began");
  // The position follows the move even though the phase stays Began.
  EXPECT_EQ(s.GetTouch(0).position, Vec2(110, 100));

  s.BeginFrame(kDt);
  s.TouchDown(7, {500, 300});
  EXPECT_EQ(Touches(s), "3:Stationary 7:Began");
  // The delta is measured from where the finger stood at the end of the last frame, (110, 100), so
  // the earlier move from 100 to 110 is not counted a second time.
  EXPECT_EQ(s.GetTouch(0).deltaPosition, Vec2(0, 0));

  s.BeginFrame(kDt);
  s.TouchMove(3, {120, 105});
  s.TouchMove(3, {130, 110});
  s.TouchMove(7, {500, 300});  // same place: not a move
  EXPECT_EQ(Touches(s), "3:Moved 7:Stationary");
  // Two moves in one frame add up: from (110, 100) through (120, 105) to (130, 110) is (20, 10),
  // not the last step of (10, 5).
  EXPECT_EQ(s.FindTouch(3)->deltaPosition, Vec2(20, 10));

  s.BeginFrame(kDt);
  s.TouchUp(3, {135, 110});
  s.TouchCancel(7);
  s.TouchMove(42, {1, 1});  // unknown finger: ignored
  EXPECT_EQ(Touches(s), "3:Ended 7:Canceled");
  // A lifted finger can still be found during the frame of its lift, at the place where it lifted.
  // The next BeginFrame drops it from the list.
  EXPECT_EQ(s.FindTouch(3)->position, Vec2(135, 110));

  s.BeginFrame(kDt);
  EXPECT_EQ(Touches(s), "");
  EXPECT_EQ(s.FindTouch(3), nullptr);
  EXPECT_EQ(s.GetTouch(0).fingerId, -1);  // out of range reads as an empty touch
}

// Every began and ended edge is seen for one frame, however the events bunch up.
TEST(Touches, EdgesInOneFrameAreSpreadOverFrames) {
  // The events run once, in the first frame, and frames[0] is checked in that same frame. Each
  // later entry is checked after a bare BeginFrame, so whatever shows there was held back by the
  // state itself.
  struct Case {
    const char* name;
    void (*events)(InputState&);
    std::vector<std::string> frames;  // touches after each of the following frames (no events)
  };
  const Case cases[] = {
      {"down and up together", [](InputState& s) { s.TouchDown(0, {10, 10}); s.TouchUp(0, {12, 10}); },
       {"0:Began", "0:Ended", ""}},
      {"down, up, down again", [](InputState& s) {
         // The second down waits until the first touch has shown its end. Its move to (60, 50) is
         // absorbed by the frame in which it begins, which is why the fourth frame reads
         // Stationary and not Moved.
         s.TouchDown(0, {10, 10}); s.TouchUp(0, {10, 10}); s.TouchDown(0, {50, 50}); s.TouchMove(0, {60, 50});
       },
       {"0:Began", "0:Ended", "0:Began", "0:Stationary"}},
      {"down then cancelled", [](InputState& s) { s.TouchDown(1, {10, 10}); s.TouchCancel(1); },
       {"1:Began", "1:Canceled", ""}},
      {"two fingers, one quick", [](InputState& s) {
         // Holding back the lift of finger 1 must not delay finger 0, which ages to Stationary as
         // usual.
         s.TouchDown(0, {10, 10}); s.TouchDown(1, {20, 20}); s.TouchUp(1, {20, 20});
       },
       {"0:Began 1:Began", "0:Stationary 1:Ended", "0:Stationary"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputState s;
    s.BeginFrame(kDt);
    c.events(s);
    EXPECT_EQ(Touches(s), c.frames[0]);
    for (size_t i = 1; i < c.frames.size(); ++i) {
      s.BeginFrame(kDt);
      EXPECT_EQ(Touches(s), c.frames[i]) << "frame " << i;
    }
  }
  // The held-back lift keeps its position.
  InputState s;
  s.BeginFrame(kDt);
  s.TouchDown(0, {10, 10});
  s.TouchUp(0, {30, 10});
  s.BeginFrame(kDt);
  EXPECT_EQ(s.FindTouch(0)->position, Vec2(30, 10));
  // The movement belongs to the frame that shows the lift: 30 - 10 = 20 appears together with
  // Ended, one frame after the event came in.
  EXPECT_EQ(s.FindTouch(0)->deltaPosition, Vec2(20, 0));
}

TEST(Touches, FirstFingerActsAsLeftButtonUnlessSwitchedOff) {
  InputState s;
  s.BeginFrame(kDt);
  s.TouchDown(5, {200, 100});
  // With nothing switched on by the test, the finger sets the button's held state and its down
  // edge in the frame it lands, and moves the pointer there.
  EXPECT_EQ(Left(s), "1/1/0");
  EXPECT_EQ(s.mousePosition(), Vec3(200, 100, 0));
  s.BeginFrame(kDt);
  s.TouchDown(6, {900, 600});  // a second finger does not move the pointer
  s.TouchMove(5, {220, 100});
  EXPECT_EQ(Left(s), "1/0/0");
  EXPECT_EQ(s.mousePosition(), Vec3(220, 100, 0));
  s.BeginFrame(kDt);
  s.TouchUp(5, {230, 100});
  EXPECT_EQ(Left(s), "0/0/1");
  // The release carries the pointer to the lift position, so a click handler reading the mouse on
  // the up edge sees (230, 100) and not the last move.
  EXPECT_EQ(s.mousePosition(), Vec3(230, 100, 0));
  s.BeginFrame(kDt);
  s.TouchUp(6, {900, 600});  // not the pointer finger
  // Finger 6 outlived the pointer finger but did not take over the button, so its own lift makes
  // no up edge.
  EXPECT_EQ(Left(s), "0/0/0");

  // A quick tap is a click over two frames, like the touch itself.
  s.BeginFrame(kDt);
  s.TouchDown(0, {1, 2});
  s.TouchUp(0, {1, 2});
  EXPECT_EQ(Left(s), "1/1/0");
  s.BeginFrame(kDt);
  EXPECT_EQ(Left(s), "0/0/1");

  InputState off;
  // Has to be set before the touch arrives for this check: the finger then leaves both the button
  // and the pointer position, still at the origin, alone.
  off.SetTouchEmulatesMouse(false);
  off.BeginFrame(kDt);
  off.TouchDown(0, {1, 2});
  EXPECT_EQ(Left(off), "0/0/0");
  EXPECT_EQ(off.mousePosition(), Vec3(0, 0, 0));
}

TEST(Touches, ExtraFingersBeyondCapacityAreIgnored) {
  InputState s;
  s.BeginFrame(kDt);
  // Three fingers more than there is room for. The surplus is dropped on arrival, and the fingers
  // already listed keep their places.
  for (int i = 0; i < InputState::kMaxTouches + 3; ++i) s.TouchDown(i, {float(i), 0});
  EXPECT_EQ(s.touchCount(), InputState::kMaxTouches);
  s.CancelAllTouches();
  s.BeginFrame(kDt);
  // Unlike a single TouchCancel in the frame of the down, which shows Canceled one frame later,
  // cancelling them all leaves the list empty by the next frame. The room is then free for finger
  // 99.
  EXPECT_EQ(s.touchCount(), 0);
  s.TouchDown(99, {0, 0});
  EXPECT_EQ(Touches(s), "99:Began");
}

// Buttons and keys differ from touches in that edges are not spread over frames: a press and
// release within one frame report down and up together, with held already back to 0.
TEST(Buttons, HeldAndEdgesForMouseButtonsAndKeys) {
  // Each case: the events of one frame, then "held/down/up" in that frame and the next.
  struct Case {
    const char* name;
    std::vector<bool> events;  // true = down
    // The press is made one frame earlier, so that its own down edge is gone before the events of
    // the case run.
    bool heldBefore;
    const char* thisFrame;
    const char* nextFrame;
  };
  // An edge needs a change of state. Pressing what is already held, as key repeat does, gives no
  // new down edge (1/0/0), while release and press again gives both edges and ends held (1/1/1).
  const Case cases[] = {
      {"press", {true}, false, "1/1/0", "1/0/0"},
      {"release", {false}, true, "0/0/1", "0/0/0"},
      {"press and release in one frame", {true, false}, false, "0/1/1", "0/0/0"},
      {"repeated press", {true, true}, true, "1/0/0", "1/0/0"},
      {"release, press again", {false, true}, true, "1/1/1", "1/0/0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputState s;
    s.BeginFrame(kDt);
    if (c.heldBefore) {
      s.MouseButton(1, true);
      s.SetKey(Key::Escape, true);
      s.BeginFrame(kDt);
    }
    // The button and the key get the same sequence, since both are expected to follow the same
    // rules and share one expected string.
    for (bool d : c.events) {
      s.MouseButton(1, d);
      s.SetKey(Key::Escape, d);
    }
    auto key = [&] {
      return fmt::format("{}/{}/{}", int(s.GetKey(Key::Escape)), int(s.GetKeyDown(Key::Escape)),
                         int(s.GetKeyUp(Key::Escape)));
    };
    auto right = [&] {
      return fmt::format("{}/{}/{}", int(s.GetMouseButton(1)), int(s.GetMouseButtonDown(1)),
                         int(s.GetMouseButtonUp(1)));
    };
    EXPECT_EQ(key(), c.thisFrame);
    EXPECT_EQ(right(), c.thisFrame);
    // The neighbours must stay untouched, which would show an event stored under the wrong index.
    EXPECT_FALSE(s.GetMouseButton(0));
    EXPECT_FALSE(s.GetKey(Key::R));
    s.BeginFrame(kDt);
    EXPECT_EQ(key(), c.nextFrame);
    EXPECT_EQ(right(), c.nextFrame);
  }
  // Codes outside the table and buttons outside 0..4 are ignored, and read as not held.
  InputState s;
  s.BeginFrame(kDt);
  // kKeyCount is the first code past the table and -1 the last before it; without a check on both
  // ends these writes would land outside the table. The mouse buttons below are tried in the same
  // way.
  s.SetKey(static_cast<Key>(kKeyCount), true);
  s.SetKey(static_cast<Key>(-1), true);
  s.MouseButton(kMouseButtonCount, true);
  s.MouseButton(-1, true);
  EXPECT_FALSE(s.GetKey(static_cast<Key>(kKeyCount)));
  EXPECT_FALSE(s.GetMouseButtonDown(-1));
  s.SetKey(static_cast<Key>(300), true);  // a code without a name still works
  EXPECT_TRUE(s.GetKeyDown(static_cast<Key>(300)));
}

TEST(Keys, NamesRoundTripAndIgnoreCase) {
  for (Key k : {Key::Escape, Key::R, Key::Q, Key::E, Key::Space, Key::Up, Key::Down, Key::Left, Key::Right, Key::W,
                Key::A, Key::S, Key::D, Key::Alpha1, Key::F12, Key::LeftShift}) {
    ASSERT_FALSE(KeyName(k).empty()) << static_cast<int>(k);
    // Any key that has a name must come back from that name, as scripts store keys by name.
    EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
  }
  EXPECT_EQ(KeyFromName("escape"), Key::Escape);
  EXPECT_EQ(KeyFromName("r"), Key::R);
  // A second name for Return. KeyName gives one name per key, so the loop above cannot cover an
  // alias.
  EXPECT_EQ(KeyFromName("Enter"), Key::Return);
  // A name must match in full; a near miss gives no key rather than the closest one.
  EXPECT_EQ(KeyFromName("Escap"), std::nullopt);
  // A code without a name reads as an empty string, though SetKey accepts that same code.
  EXPECT_EQ(KeyName(static_cast<Key>(300)), "");
}

TEST(Axes, MouseTravelAndWheelLastOneFrame) {
  LogCapture log;
  InputState s;
  s.BeginFrame(kDt);
  s.MouseMove({400, 300});  // the first position is not travel
  EXPECT_EQ(s.GetAxis("Mouse X"), 0.0f);
  s.BeginFrame(kDt);
  s.MouseMove({410, 290});
  s.MouseMove({430, 280});
  s.MouseMotion({5, 0});
  s.Scroll(2);
  s.Scroll(-0.5f);
  s.Axis("Mouse Y", 1.0f);  // a backend may hand in axis units directly
  // Travel is summed over the frame and scaled by 0.1: 400 to 410 to 430 is 30, the relative
  // motion adds 5, and 35 * 0.1 = 3.5.
  EXPECT_FLOAT_EQ(s.GetAxisRaw("Mouse X"), 3.5f);
  // The pointer went from 300 to 280, so -20 * 0.1 = -2, and the 1.0 handed in as axis units is
  // added unscaled, giving -1.
  EXPECT_FLOAT_EQ(s.GetAxis("Mouse Y"), -1.0f);
  // The two wheel events add up to 1.5 before the same scale of 0.1 applies.
  EXPECT_FLOAT_EQ(s.GetAxis("Mouse ScrollWheel"), 0.15f);
  EXPECT_FLOAT_EQ(s.GetAxisRaw("Mouse ScrollWheel"), 0.15f);
  EXPECT_TRUE(s.GetButton("Mouse ScrollWheel"));
  // MouseMotion feeds the axis but not the position, which stays at the last MouseMove.
  EXPECT_EQ(s.mousePosition(), Vec3(430, 280, 0));
  s.BeginFrame(kDt);
  EXPECT_EQ(s.GetAxis("Mouse X"), 0.0f);
  EXPECT_EQ(s.GetAxis("Mouse Y"), 0.0f);
  EXPECT_EQ(s.GetAxis("Mouse ScrollWheel"), 0.0f);
  EXPECT_EQ(s.mousePosition(), Vec3(430, 280, 0));
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST(Axes, KeyAxesAreSmoothedWhileTheRawValueIsInstant) {
  InputState s;
  std::vector<float> seen, raw;
  // The keys are set after BeginFrame and before the read, so a value already reflects the keys of
  // its own frame: the first call yields 0.3, not 0.
  auto frame = [&](std::initializer_list<std::pair<Key, bool>> keys) {
    s.BeginFrame(kDt);
    for (auto [k, d] : keys) s.SetKey(k, d);
    seen.push_back(s.GetAxis("Horizontal"));
    raw.push_back(s.GetAxisRaw("Horizontal"));
    EXPECT_EQ(s.GetAxis("Horizontal"), seen.back()) << "reading twice must not move it";
  };
  frame({{Key::D, true}});
  frame({});
  frame({});
  frame({});
  frame({});
  frame({{Key::D, false}});
  frame({{Key::A, true}});
  frame({{Key::Left, true}, {Key::A, false}});  // the other key for the same direction
  // The value moves 0.3 per frame towards the raw one and stops at 1 instead of 1.2. On release it
  // falls back to 0.7. When the direction flips it first snaps to 0 and then steps, giving -0.3
  // where plain stepping would give 0.4.
  const std::vector<float> expected = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f, 0.7f, -0.3f, -0.6f};
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-5f) << "frame " << i;
  EXPECT_EQ(raw, (std::vector<float>{1, 1, 1, 1, 1, 0, -1, -1}));

  // Both directions at once cancel; a stick adds to the keys, clamped to [-1, 1].
  InputState v;
  v.BeginFrame(kDt);
  v.SetKey(Key::W, true);
  v.SetKey(Key::Down, true);
  // W counts +1 and Down counts -1. The axis still reads as a pressed button below, because a key
  // of it is held even though the sum is 0.
  EXPECT_EQ(v.GetAxisRaw("Vertical"), 0.0f);
  EXPECT_TRUE(v.GetButton("Vertical"));
  EXPECT_FALSE(v.GetButton("Horizontal"));
  v.Axis("Vertical", 0.75f);
  v.SetKey(Key::Down, false);
  // W gives 1 and the stick 0.75, and the sum of 1.75 is clamped to 1. Once W is released the
  // stick's own 0.75 remains.
  EXPECT_EQ(v.GetAxisRaw("Vertical"), 1.0f);
  v.SetKey(Key::W, false);
  EXPECT_EQ(v.GetAxisRaw("Vertical"), 0.75f);
  v.BeginFrame(kDt);
  EXPECT_EQ(v.GetAxisRaw("Vertical"), 0.75f) << "a stick value is held until changed";
}

TEST(Axes, OwnAxesAndUnknownNames) {
  LogCapture log;
  InputState s;
  s.BeginFrame(kDt);
  // Handing in a value is enough to make the name known, so reading it afterwards gives no
  // warning.
  s.Axis("Throttle", 0.25f);
  EXPECT_EQ(s.GetAxis("Throttle"), 0.25f);
  EXPECT_TRUE(s.GetButton("Throttle"));
  EXPECT_EQ(s.GetAxis("Horizontl"), 0.0f);
  EXPECT_EQ(s.GetAxis("Horizontl"), 0.0f);
  EXPECT_FALSE(s.GetButton("Horizontl"));
  // Three reads of the misspelt name give one warning, so a typo in code that runs each frame does
  // not flood the log.
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_EQ(log.Count("Horizontl"), 1);
}

TEST(Pointer, OverInterfaceFlagsPerPointerAndCursorVisibility) {
  InputState s;
  // The static Input calls now go to this local state. It must be detached before the function
  // returns, or they would keep a pointer to a dead object.
  Input::SetState(&s);
  s.BeginFrame(kDt);
  s.TouchDown(0, {10, 10});
  s.TouchDown(4, {20, 20});
  // The id -1 stands for the mouse pointer, which is also what IsPointerOverUI() without an
  // argument asks about.
  Input::SetPointerOverUI(-1, true);
  Input::SetPointerOverUI(4, true);
  Input::SetPointerOverUI(9, true);  // no such finger
  EXPECT_TRUE(Input::IsPointerOverUI());
  EXPECT_FALSE(Input::IsPointerOverUI(0));
  EXPECT_TRUE(Input::IsPointerOverUI(4));
  EXPECT_FALSE(Input::IsPointerOverUI(9));
  s.BeginFrame(kDt);
  s.TouchUp(0, {10, 10});
  EXPECT_TRUE(Input::IsPointerOverUI(4)) << "kept while the finger stays down, as order in the list changes";
  s.BeginFrame(kDt);
  // Finger 0 has left the list, so finger 4 has moved from second place to first. The flag follows
  // the finger's id and not its place.
  EXPECT_TRUE(Input::IsPointerOverUI(4));
  s.TouchUp(4, {20, 20});
  s.BeginFrame(kDt);
  s.TouchDown(4, {20, 20});
  EXPECT_FALSE(Input::IsPointerOverUI(4)) << "a new touch starts off the interface";

  EXPECT_TRUE(Input::cursorVisible());
  Input::SetCursorVisible(false);
  EXPECT_FALSE(s.cursorVisible());
  Input::SetState(nullptr);
  // After a null state the static calls still have an object to work on, just not this one.
  EXPECT_NE(&Input::State(), &s);
}

TEST(Screen, WindowPixelsMapToTheBottomLeftVirtualScreen) {
  InputState s;
  EXPECT_EQ(s.WindowToScreen({0, 0}, {1920, 1080}), Vec2(0, 720));  // window top-left
  EXPECT_EQ(s.WindowToScreen({1920, 1080}, {1920, 1080}), Vec2(1280, 0));
  // The window is scaled to the virtual size and the y axis turned over: x = 960 * 1280 / 1920 =
  // 640, and y = 720 - 270 * 720 / 1080 = 540.
  EXPECT_EQ(s.WindowToScreen({960, 270}, {1920, 1080}), Vec2(640, 540));
  Screen::SetSize(800, 600);
  EXPECT_EQ(s.WindowToScreen({400, 150}, {800, 600}), Vec2(400, 450));
  // The window is twice the virtual size: x = 400 / 2 = 200 and y = 600 - 150 / 2 = 525.
  EXPECT_EQ(s.WindowToScreen({400, 150}, {1600, 1200}), Vec2(200, 525));
  // The size is shared by the whole program, and the first checks of this test rely on 1280 by
  // 720.
  Screen::SetSize(1280, 720);
}

// Replays a script and writes what the game would see each frame.
std::vector<std::string> Replay(const InputScript& script, int frames) {
  InputState s;
  std::vector<std::string> out;
  for (int f = 0; f < frames; ++f) {
    s.BeginFrame(kDt);
    // The first BeginFrame makes frame 0, so the frame numbers of a script and the indexes of the
    // returned lines agree.
    EXPECT_EQ(s.frame(), f);
    script.ApplyFrame(s.frame(), s);
    std::string line = Touches(s);
    if (s.touchCount() > 0) line += fmt::format(" @{},{}", s.GetTouch(0).position.x, s.GetTouch(0).position.y);
    if (s.GetKeyDown(Key::Escape)) line += " Esc-down";
    if (s.GetKey(Key::Escape)) line += " Esc-held";
    if (s.GetKeyUp(Key::Escape)) line += " Esc-up";
    if (s.GetMouseButtonDown(1)) line += " R-down";
    if (s.GetMouseButtonUp(1)) line += " R-up";
    if (s.GetPadButtonDown(PadButton::DPadLeft)) line += " Left-down";
    if (s.GetPadButtonUp(PadButton::DPadLeft)) line += " Left-up";
    // Cancel is written only when Escape did not go down in this frame, so the mark stands for a
    // Cancel from another source, such as the controller's B.
    if (s.GetActionDown(Action::Cancel) && !s.GetKeyDown(Key::Escape)) line += " Cancel-down";
    if (s.padStick().y != 0) line += fmt::format(" stick {}", s.padStick().y);
    out.push_back(line);
  }
  return out;
}

TEST(Script, HelpersReplayAsTapsDragsAndPresses) {
  InputScript script;
  // Then counts from the start of the previous helper, not from its end: the tap starts at 1, the
  // drag at 1 + 2 = 3 and the press at 3 + 5 = 8. The drag goes down at 3, moves a third of the
  // way in each of frames 4 to 6 and lifts at 7.
  script.At(1).Tap({640, 360}).Then(2).Drag({0, 0}, {30, 60}, 3, 2).Then(5).Press(Key::Escape, 2);
  script.At(10).Click({5, 5}, 1);
  const std::vector<std::string> expected = {
      "",
      "0:Began @640,360",
      "0:Ended @640,360",
      "2:Began @0,0",
      "2:Moved @10,20",
      "2:Moved @20,40",
      "2:Moved @30,60",
      "2:Ended @30,60",
      " Esc-down Esc-held",
      " Esc-held",
      " Esc-up R-down",
      " R-up",
      "",
  };
  EXPECT_EQ(Replay(script, 13), expected);
  // The click begins at 10 and its release one frame later is the last event.
  EXPECT_EQ(script.LastFrame(), 11);
}

TEST(Script, JsonRoundTripAndFileLoad) {
  InputScript script;
  script.At(0).MouseMove({1, 2}).MouseMotion({3, -4}).MouseButton(2, true).Scroll(-1).Axis("Horizontal", 0.5f);
  // Key 300 has no name, so it can survive the round trip only as a number.
  script.At(2).Tap({10, 20}, 3).TouchCancel(1).KeyDown(static_cast<Key>(300)).Press(Key::Q);
  // Added after events of later frames on purpose, so the round trip also covers a script that was
  // not written in frame order.
  script.At(1).MouseDrag({0, 0}, {4, 4}, 2, 1);
  script.At(3).TouchCancelAll().PadPress(PadButton::B, 2).PadStick({0.5f, -1});
  json j = script.ToJson();
  std::vector<std::string> errors;
  auto back = InputScript::FromJson(j, "mem", &errors);
  ASSERT_TRUE(back) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(back->ToJson(), j);
  // A recorded session is a script with a header: the header is taken, other keys are not.
  json recorded = j;
  recorded["recording"] = 1;
  recorded["frameTimes"] = json::array({json::array({0.016, 3})});
  recorded["seed"] = 4;
  ASSERT_TRUE(InputScript::FromJson(recorded, "rec", &errors)) << (errors.empty() ? "" : errors[0]);
  recorded["speed"] = 2;
  EXPECT_FALSE(InputScript::FromJson(recorded, "rec", &errors));
  EXPECT_EQ(errors.back(), "rec: unknown field \"speed\"");
  errors.clear();

  char tmpl[] = "/tmp/orvan-input-XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so the template must be a writable array
  // and not a string literal.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string file = std::string(tmpl) + "/script.json";
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // Load opens the file.
  std::ofstream(file) << R"([
    {"frame": 1, "type": "tap", "pos": [640, 360]},
    {"frame": 3, "type": "drag", "from": [0, 0], "to": [30, 60], "frames": 3, "finger": 2},
    {"frame": 8, "type": "press", "key": "escape", "frames": 2},
    {"frame": 10, "type": "click", "pos": [5, 5], "button": 1},
    {"frame": 11, "type": "padPress", "button": "dpadleft", "frames": 2},
    {"frame": 11, "type": "padButton", "button": "B", "down": true},
    {"frame": 12, "type": "padStick", "value": [0, 0.5]}
  ])";
  auto loaded = InputScript::Load(file, &errors);
  ASSERT_TRUE(loaded) << (errors.empty() ? "" : errors[0]);
  InputScript same;
  same.At(1).Tap({640, 360}).Then(2).Drag({0, 0}, {30, 60}, 3, 2).Then(5).Press(Key::Escape, 2);
  same.At(10).Click({5, 5}, 1);
  same.At(11).PadPress(PadButton::DPadLeft, 2).PadButton(PadButton::B, true).Then(1).PadStick({0, 0.5f});
  const auto replayed = Replay(*loaded, 15);
  // Compares what a game would see and not the entries, so defaults left out in the file, such as
  // the length of a tap, have to match those of the helpers.
  EXPECT_EQ(replayed, Replay(same, 15));
  // The controller's B is a Cancel; its d-pad and stick read as given.
  EXPECT_EQ(replayed[11], " R-up Left-down Cancel-down");
  EXPECT_EQ(replayed[12], " stick 0.5");
  // The d-pad press of 2 frames from 11 releases at 13, while the stick keeps its value because no
  // later event changes it.
  EXPECT_EQ(replayed[13], " Left-up stick 0.5");
  std::filesystem::remove_all(tmpl);
}

TEST(Script, BrokenScriptsNameTheFileTheEntryAndTheProblem) {
  struct Case {
    const char* json;
    // The full list in order: reading goes on after a bad entry, so one run shows every problem in
    // the file.
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {R"({"events": [{"frame": 1, "type": "tapp", "pos": [1, 2]}]})", {"f.json: events[0]: unknown type \"tapp\""}},
      {R"([{"type": "tap", "pos": [1, 2]}, {"frame": -1, "type": "tap", "pos": [1]}])",
       {"f.json: events[0]: missing \"frame\"", "f.json: events[1]: \"frame\" is -1, must be at least 0",
        "f.json: events[1]: \"pos\" must be a point [x, y], not [1]"}},
      {R"([{"frame": 0, "type": "press", "key": "Escap"}, {"frame": 0, "type": "key", "key": 9999, "down": 1}])",
       {"f.json: events[0]: unknown key \"Escap\"", "f.json: events[1]: \"key\" is 9999, must be 1 to 511",
        "f.json: events[1]: \"down\" must be true or false, not 1"}},
      {R"([{"frame": 0, "type": "click", "pos": [1, 2], "buton": 1}, {"frame": 0, "type": "mouseButton", "button": 7, "down": true}])",
       {"f.json: events[0]: unknown field \"buton\"", "f.json: events[1]: \"button\" is 7, must be 0 to 4"}},
      {R"([{"frame": 0, "type": "drag", "from": [0, 0], "to": [1, 1], "frames": 0}, 5])",
       {"f.json: events[0]: \"frames\" is 0, must be 1 to 100000", "f.json: events[1]: must be an object, not 5"}},
      // Helpers whose later events would fall past the last frame a script can hold.
      {R"([{"frame": 2147483647, "type": "tap", "pos": [1, 2]}, {"frame": 2147483644, "type": "drag",
           "from": [0, 0], "to": [1, 1], "frames": 3}, {"frame": 2147483600, "type": "press", "key": "Q",
           "frames": 100000}])",
       {"f.json: events[0]: \"frame\" is 2147483647: a tap lasts 1 more frame, past the last frame a script holds "
        "(2147483647)",
        "f.json: events[1]: \"frame\" is 2147483644: a drag lasts 4 more frames, past the last frame a script holds "
        "(2147483647)",
        "f.json: events[2]: \"frame\" is 2147483600: a press lasts 100000 more frames, past the last frame a script "
        "holds (2147483647)"}},
      {R"({"event": []})", {"f.json: unknown field \"event\"", "f.json: missing \"events\""}},
      {R"({"events": 3})", {"f.json: events must be a list of events"}},
      {R"([{"frame": 0, "type": "padPress", "button": "Z"}])",
       {"f.json: events[0]: \"button\" must name a controller button (\"A\", \"B\", \"DPadUp\", ...)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::vector<std::string> errors;
    EXPECT_FALSE(InputScript::FromJson(json::parse(c.json), "f.json", &errors));
    EXPECT_EQ(errors, c.errors);
  }

  // Without an error list the problems are logged.
  LogCapture log;
  EXPECT_FALSE(InputScript::FromJson(json::parse(R"([{"frame": 0}])"), "g.json"));
  EXPECT_EQ(log.Count("g.json: events[0]: missing \"type\""), 1);
  EXPECT_FALSE(InputScript::Load("/nonexistent/script.json"));
  EXPECT_EQ(log.Count("/nonexistent/script.json: cannot open"), 1);

  char tmpl[] = "/tmp/orvan-input-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string file = std::string(tmpl) + "/bad.json";
  std::ofstream(file) << R"([{"frame": 1,, }])";
  std::vector<std::string> errors;
  EXPECT_FALSE(InputScript::Load(file, &errors));
  // Text that does not parse gives a single problem. The parser's own wording is left open; the
  // test fixes only the prefix with the file name and the mention of the line.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind(file + ": not valid JSON: ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("line 1"), std::string::npos) << errors[0];
  std::filesystem::remove_all(tmpl);
}

TEST(Script, TheLastFramesTakeHelpersThatFitAndRefuseTheRest) {
  constexpr int kLast = InputScript::kLastFrame;
  std::vector<std::string> errors;
  // Both helpers end exactly on the last frame: the tap at 2147483646 + 1, and the drag of 3 moves
  // plus a lift at 2147483643 + 4.
  auto fits = InputScript::FromJson(json::parse(R"([{"frame": 2147483646, "type": "tap", "pos": [1, 2]},
      {"frame": 2147483643, "type": "drag", "from": [0, 0], "to": [3, 3], "frames": 3}])"), "edge.json", &errors);
  ASSERT_TRUE(fits) << (errors.empty() ? "" : errors[0]);
  // Two entries for the tap and five for the drag: a down, three moves and a lift.
  ASSERT_EQ(fits->Entries().size(), 7u);
  EXPECT_EQ(fits->LastFrame(), kLast);
  for (const auto& e : fits->Entries()) EXPECT_GE(e.frame, kLast - 4);

  // In code, the events that would wrap round are refused and reported; the rest stay.
  LogCapture log;
  InputScript script;
  // Refused here are the lift of the tap at kLast + 1 and the key after Then(1); the third report
  // is the release of the press below, at kLast + 4.
  script.At(kLast).Tap({5, 5}).Then(1).KeyDown(Key::A);
  script.At(kLast - 1).Press(Key::B, 5);
  EXPECT_EQ(log.Count("past the last frame a script holds"), 3);
  ASSERT_EQ(script.Entries().size(), 2u);
  // Entries are ordered by frame, so the press added last comes first.
  EXPECT_EQ(script.Entries()[0].frame, kLast - 1);
  EXPECT_EQ(script.Entries()[1].frame, kLast);
  InputState s;
  script.ApplyFrame(kLast, s);
  EXPECT_EQ(s.touchCount(), 1);
}

TEST(Frame, SteadyStateMakesNoAllocations) {
  InputState s;
  InputScript script;
  // The script is built before counting starts, so its own growth is not measured. A drag of 2
  // frames lifts at f + 3, just before the next round starts at f + 4.
  for (int f = 0; f < 200; f += 4) {
    script.At(f).Tap({100, 100}, 0).Drag({0, 0}, {50, 50}, 2, 1).Press(Key::Space).Click({3, 3}, 1);
    // Finger 2 goes down and up within one frame, so the path that holds a lift back is measured
    // too.
    script.At(f).Scroll(1).Axis("Horizontal", 0.5f).TouchDown({7, 7}, 2).TouchUp({7, 7}, 2);
  }
  auto frame = [&](int f) {
    s.BeginFrame(kDt);
    script.ApplyFrame(f, s);
    s.MouseMove({float(f), 1});
    s.SetKey(Key::R, f % 2 == 0);
    s.SetPointerOverUI(0, true);
    // Storing to a volatile keeps the compiler from dropping the reads whose allocations are being
    // checked.
    volatile float sink = s.GetAxis("Horizontal") + s.GetAxis("Mouse X") + s.GetAxis("Mouse ScrollWheel") +
                          s.GetAxisRaw("Vertical") + float(s.GetButton("Horizontal")) +
                          float(s.touchCount() + s.GetKeyDown(Key::Space) + s.GetMouseButtonDown(0) +
                                s.IsPointerOverUI(0));
    (void)sink;
  };
  for (int f = 0; f < 8; ++f) frame(f);  // the first frames may set things up
  long counted = g_allocs.load();
  ::operator delete(::operator new(16));  // a direct call is never optimised away
  // Guards against a hollow pass: if another operator new were linked in, the difference below
  // would be 0 whatever the frames did.
  ASSERT_GT(g_allocs.load(), counted) << "the allocation counter is not in use";
  long before = g_allocs.load();
  for (int f = 8; f < 200; ++f) frame(f);
  EXPECT_EQ(g_allocs.load() - before, 0);
}

}  // namespace
