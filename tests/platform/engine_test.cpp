// The frame model, routines, object lifetime and copying.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/event.h"
#include "platform/colliders.h"
#include "platform/fields.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/scene_object.h"
#include "tests/common/world.h"

using namespace plat;

namespace {

// Runs the engine a chosen number of frames at a time and compares the traces that small
// components leave with the expected order and counts. Probe appends its lifecycle calls to
// g_calls, Waiter and Poller note when their routines resume, and Linker carries references that a
// copy has to redirect. g_calls is shared by all probes, so EngineTest empties it before each
// test, and it sets the fixed step to 0.015 s, on which the step counts rest. Signals, transforms,
// the slot table and the engine reset are checked directly through their own interfaces.
std::vector<std::string> g_calls;

// Only the first fixed step and the first update are written to g_calls, which keeps the trace
// independent of how many frames run; the counters hold the totals.
class Probe : public Component {
  ORV_COMPONENT(Probe, Component)
  int fixedSteps = 0, updates = 0;
  std::string label = "p";
  void Awake() override { g_calls.push_back(label + ".Awake"); }
  void OnEnable() override { g_calls.push_back(label + ".OnEnable"); }
  void OnDisable() override { g_calls.push_back(label + ".OnDisable"); }
  void Start() override { g_calls.push_back(label + ".Start"); }
  void FixedUpdate() override {
    if (fixedSteps++ == 0) g_calls.push_back(label + ".FirstFixed");
  }
  void Update() override {
    if (updates++ == 0) g_calls.push_back(label + ".FirstUpdate");
  }
  void OnDestroy() override { g_calls.push_back(label + ".OnDestroy"); }
};

// Holds each kind of reference a copy has to deal with: plain object handles, a component
// reference and a list of handles.
class Linker : public Component {
  ORV_COMPONENT(Linker, Component)
  SceneObject inside, outside;
  Ref<Probe> probe;
  std::vector<SceneObject> points;
  // The visitor learns of these members only through this list, so a new reference member has to
  // be added here to be visited.
  void DescribeFields(FieldVisitor& v) override {
    ORV_FIELD(inside);
    ORV_FIELD(outside);
    ORV_FIELD(probe);
    ORV_FIELD(points);
  }
};

// -1 in the two times means that no wait has ended yet.
class Waiter : public Component {
  ORV_COMPONENT(Waiter, Component)
  double resumedAtReal = -1, resumedAtGame = -1;
  int fixedResumes = 0;
  bool finished = false;
  Routine WaitGame(float s) {
    co_await Seconds(s);
    resumedAtReal = Time::realtimeSinceStartup();
    resumedAtGame = Time::time();
  }
  Routine WaitReal(float s) {
    co_await RealSeconds(s);
    resumedAtReal = Time::realtimeSinceStartup();
  }
  // Has no end of its own: it stops only when the engine drops it, for example when its object is
  // switched off.
  Routine CountFixed() {
    while (true) {
      co_await NextFixedStep();
      ++fixedResumes;
    }
  }
  Routine Forever() {
    while (true) co_await NextFrame();
  }
};

class EngineTest : public orvtest::WorldTest {
 protected:
  void SetUp() override {
    // The base set-up comes first so that nothing it does can undo the two settings below.
    WorldTest::SetUp();
    g_calls.clear();
    Time::SetFixedDeltaTime(0.015f);
  }
};

TEST_F(EngineTest, FixedStepsPerFrameFollowGameTime) {
  struct Case {
    float scale;
    int expectedSteps;  // over one second of real time at 60 frames per second
  };
  // One second holds 1 / 0.015 = 66.7 steps and 2.5 game seconds hold 166.7; only whole steps run.
  // With the scale at 0 game time stands still and there are none.
  for (Case c : {Case{1.0f, 66}, Case{2.5f, 166}, Case{0.0f, 0}}) {
    Engine::Reset();
    // Set again after the reset, so that every case counts with the same step whatever the reset
    // does to it.
    Time::SetFixedDeltaTime(0.015f);
    Time::SetTimeScale(c.scale);
    SceneObject o = SceneObject::Create("o");
    auto* p = o.AddComponent<Probe>();
    Frames(60);
    EXPECT_EQ(p->fixedSteps, c.expectedSteps) << "time scale " << c.scale;
    // Updates come once per frame at every time scale, also while game time stands still.
    EXPECT_EQ(p->updates, 60);
  }
}

TEST_F(EngineTest, LifecycleOrderFirstFrameBeforeSteps) {
  SceneObject o = SceneObject::Create("o");
  auto* p = o.AddComponent<Probe>();
  Frames(2);
  std::vector<std::string> want = {"p.Awake", "p.OnEnable", "p.Start", "p.FirstFixed", "p.FirstUpdate"};
  EXPECT_EQ(g_calls, want);
  g_calls.clear();
  // Coming back from inactive calls OnEnable again, but neither Awake nor Start.
  o.SetActive(false);
  o.SetActive(true);
  Destroy(o);
  // Destroying an active object disables it first. No frame runs in between, so both calls happen
  // inside Destroy.
  want = {"p.OnDisable", "p.OnEnable", "p.OnDisable", "p.OnDestroy"};
  EXPECT_EQ(g_calls, want);
  EXPECT_FALSE(o);
  (void)p;
}

TEST_F(EngineTest, InactiveTemplateCopiesWakeOnFirstActivation) {
  SceneObject t = SceneObject::Create("t");
  t.AddComponent<Probe>();
  t.SetActive(false);
  g_calls.clear();
  // A copy of an inactive object is inactive itself, and none of its components is called yet.
  SceneObject copy = Instantiate(t, {}, {});
  EXPECT_TRUE(g_calls.empty());
  copy.SetActive(true);
  // No Start in the list, because no frame has run since the activation.
  std::vector<std::string> want = {"p.Awake", "p.OnEnable"};
  EXPECT_EQ(g_calls, want);
}

TEST_F(EngineTest, GameTimeWaitsFollowTimeScaleAndRealWaitsIgnoreIt) {
  const float dt = 0.01f;
  struct Case {
    float scale;
    bool real;
    double expectReal;  // real seconds until the routine resumes, < 0: never within 3 s
  };
  // One game second at scale 2.5 passes in 1 / 2.5 = 0.4 real seconds. At scale 0 a game wait
  // never ends, while the real one still ends after 0.5.
  for (Case c : {Case{1.0f, false, 1.0}, Case{2.5f, false, 0.4}, Case{0.0f, false, -1}, Case{0.0f, true, 0.5}}) {
    Engine::Reset();
    Time::SetTimeScale(c.scale);
    SceneObject o = SceneObject::Create("w");
    auto* w = o.AddComponent<Waiter>();
    w->StartRoutine(c.real ? w->WaitReal(0.5f) : w->WaitGame(1.0f));
    Frames(300, dt);
    if (c.expectReal < 0) {
      EXPECT_LT(w->resumedAtReal, 0) << "scale " << c.scale;
    } else {
      // A wait can only end on a frame, so it may be up to one frame late; the extra hundredth
      // allows for rounding.
      EXPECT_NEAR(w->resumedAtReal, c.expectReal, dt * 1.01) << "scale " << c.scale;
    }
  }
}

TEST_F(EngineTest, DeactivatingEndsEveryRoutineAtOnce) {
  SceneObject o = SceneObject::Create("w");
  SceneObject child = SceneObject::Create("c", o);
  auto* w = o.AddComponent<Waiter>();
  auto* wc = child.AddComponent<Waiter>();
  w->StartRoutine(w->CountFixed());
  w->StartRoutine(w->Forever());
  wc->StartRoutine(wc->Forever());
  Frames(10);
  // Two routines on the parent and one on the child. Switching off the parent has to end the
  // child's as well.
  EXPECT_EQ(Engine::WaitingRoutineCount(), 3u);
  int before = w->fixedResumes;
  // Makes sure the fixed-step routine was running at all; otherwise the comparison at the end
  // would prove nothing.
  EXPECT_GT(before, 0);
  o.SetActive(false);
  EXPECT_EQ(Engine::WaitingRoutineCount(), 0u);
  o.SetActive(true);
  Frames(10);
  EXPECT_EQ(w->fixedResumes, before);  // not resumed by reactivation
}

TEST_F(EngineTest, RoutineStoppingItsOwnObjectEndsCleanly) {
  // Switches off its own object from inside the running routine. The routine must not be torn down
  // while it is still executing; it ends at its next wait.
  class SelfStopper : public Component {
    ORV_COMPONENT(SelfStopper, Component)
    bool after = false;
    Routine Run() {
      co_await NextFrame();
      gameObject().SetActive(false);
      after = true;  // still runs up to the next wait
      co_await NextFrame();
      after = false;
    }
  };
  SceneObject o = SceneObject::Create("s");
  auto* s = o.AddComponent<SelfStopper>();
  s->StartRoutine(s->Run());
  Frames(5);
  // Five frames would be enough to pass the second wait and set this back to false, so true shows
  // that the routine was never resumed there.
  EXPECT_TRUE(s->after);
  EXPECT_EQ(Engine::WaitingRoutineCount(), 0u);
}

// FramesUntil(pred) is the loop `while (!pred()) co_await NextFrame();` without its resumes:
// the same frames, and the same order among the frame's other waits (those started while the
// others ran, and those that wait in place), so the order routines act in never changes.
class Poller : public Component {
  ORV_COMPONENT(Poller, Component)
  std::vector<std::string>* log = nullptr;
  int readyAt = 0;  // the frame from which the wait's answer is yes
  // Both forms share the same three log entries after the wait, so two runs differ only if the
  // wait itself changes the frame or the order.
  Routine Poll(bool loop, std::string name) {
    auto ready = [this] { return static_cast<int>(Time::frameCount()) >= readyAt; };
    if (loop) {
      while (!ready()) co_await NextFrame();
    } else {
      co_await FramesUntil(ready);
    }
    for (int i = 0; i < 3; ++i) {
      log->push_back(std::to_string(Time::frameCount()) + " " + name);
      co_await NextFrame();
    }
  }
  // The "+" routine is started with two frames, so frames > 2 is false for it and it starts no
  // further one.
  Routine Tick(std::string name, int frames) {
    for (int i = 0; i < frames; ++i) {
      log->push_back(std::to_string(Time::frameCount()) + " " + name);
      // A routine started in the middle of the frame's waits joins them at the back.
      if (i == 1 && frames > 2) StartRoutine(Tick(name + "+", 2));
      co_await NextFrame();
    }
  }
  Routine InPlace(std::string name) {
    // Ready one frame after the polls, so its entry falls between theirs and its place among them
    // is compared too.
    co_await Until([this] { return static_cast<int>(Time::frameCount()) >= readyAt + 1; });
    log->push_back(std::to_string(Time::frameCount()) + " " + name);
  }
};

TEST_F(EngineTest, FramesUntilActsInTheOrderOfItsNextFrameLoop) {
  auto run = [this](bool loop) {
    // Each run begins at frame 0, which makes the frame numbers in the two logs comparable.
    Engine::Reset();
    std::vector<std::string> log;
    SceneObject o = SceneObject::Create("o");
    auto* p = o.AddComponent<Poller>();
    p->log = &log;
    p->readyAt = 3;  // while the ticks still run
    p->StartRoutine(p->Tick("tick", 4));
    p->StartRoutine(p->Poll(loop, "early"));
    p->StartRoutine(p->InPlace("still"));
    p->StartRoutine(p->Poll(loop, "late"));
    Frames(9);
    return log;
  };
  const std::vector<std::string> looped = run(true);
  // Three entries from each of the two polls, four from "tick", two from "tick+" and one from
  // "still". A routine that stalled in both runs would otherwise go unnoticed.
  ASSERT_EQ(looped.size(), 6u + 4u + 2u + 1u);
  EXPECT_EQ(run(false), looped);
}

TEST_F(EngineTest, CopyRemapsInsideReferencesAndKeepsOutsideOnes) {
  SceneObject other = SceneObject::Create("other");
  SceneObject t = SceneObject::Create("template");
  SceneObject part = SceneObject::Create("part", t);
  auto* probe = part.AddComponent<Probe>();
  auto* l = t.AddComponent<Linker>();
  l->inside = part;
  l->outside = other;
  l->probe = probe;
  // One handle inside the template, one outside and one empty, to show that elements of a list are
  // treated one by one.
  l->points = {part, other, SceneObject()};

  SceneObject copy = Instantiate(t, Vec3{1, 2, 3}, Quat::Identity());
  auto* cl = copy.GetComponent<Linker>();
  ASSERT_NE(cl, nullptr);
  SceneObject copiedPart = copy.Find("part");
  EXPECT_TRUE(copiedPart);
  // What pointed into the template now points to the same place in the copy; what pointed
  // elsewhere is left as it was.
  EXPECT_EQ(cl->inside, copiedPart);
  EXPECT_EQ(cl->outside, other);
  EXPECT_EQ(cl->probe.get(), copiedPart.GetComponent<Probe>());
  ASSERT_EQ(cl->points.size(), 3u);
  EXPECT_EQ(cl->points[0], copiedPart);
  EXPECT_EQ(cl->points[1], other);
  EXPECT_FALSE(cl->points[2]);
  // The part stands on its parent, so it lands where the copy was placed.
  EXPECT_EQ(copiedPart.position(), (Vec3{1, 2, 3}));
}

TEST_F(EngineTest, HandlesToDestroyedObjectsReadEmpty) {
  SceneObject o = SceneObject::Create("gone");
  auto* p = o.AddComponent<Probe>();
  Ref<Probe> ref = p;
  SceneObject copy = o;
  Destroy(o);
  EXPECT_FALSE(copy);
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(copy.name(), "");
  copy.SetPosition({1, 1, 1});  // ignored, not a crash
  // Lets the frame clean up, so that the object created next may be given the same slot. The old
  // handles must stay empty even then.
  Frames(1);
  SceneObject reuse = SceneObject::Create("new");  // may take the freed slot
  EXPECT_FALSE(copy);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(reuse);
}

TEST_F(EngineTest, TransformHierarchyEulerOrderAndAxes) {
  // Positive pitch turns the nose down; yaw 90 turns forward to the right.
  Vec3 f = Quat::Euler(30, 0, 0) * Vec3::Forward();
  // Pitch of 30 gives -sin 30 = -0.5 in height and cos 30 = 0.866 forward.
  EXPECT_NEAR(f.y, -0.5f, 1e-5f);
  EXPECT_NEAR(f.z, 0.8660254f, 1e-5f);
  Vec3 r = Quat::Euler(0, 90, 0) * Vec3::Forward();
  EXPECT_NEAR(r.x, 1, 1e-5f);
  // Roll is applied first, then pitch, then yaw.
  Quat q = Quat::Euler(10, 20, 30);
  Quat manual = Quat::AngleAxis(20, Vec3::Up()) * Quat::AngleAxis(10, Vec3::Right()) * Quat::AngleAxis(30, Vec3::Forward());
  EXPECT_NEAR(Quat::Angle(q, manual), 0, 1e-3f);
  Vec3 e = q.EulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3f);
  EXPECT_NEAR(e.y, 20, 1e-3f);
  EXPECT_NEAR(e.z, 30, 1e-3f);

  SceneObject parent = SceneObject::Create("parent");
  parent.SetPosition({10, 0, 0});
  parent.SetRotation(Quat::Euler(0, 90, 0));
  parent.SetLocalScale({2, 2, 2});
  SceneObject child = SceneObject::Create("child", parent);
  child.SetLocalPosition({0, 0, 1});
  // The local offset of 1 forward is doubled by the parent's scale and turned to +x by its yaw: 10
  // + 2 = 12.
  EXPECT_NEAR(child.position().x, 12, 1e-5f);
  EXPECT_NEAR(child.position().z, 0, 1e-5f);
  child.SetPosition({10, 5, 0});
  // The world height of 5 is divided by the parent's scale of 2.
  EXPECT_NEAR(child.localPosition().y, 2.5f, 1e-5f);
  // With true the object keeps its place in the world as it leaves its parent, so its local
  // position changes instead.
  child.SetParent({}, true);
  EXPECT_NEAR(child.position().y, 5, 1e-5f);
}

TEST_F(EngineTest, EventOrderDuplicatesAndChangesDuringARaise) {
  Signal<int> ev;
  std::vector<std::string> seen;
  int a = 0, b = 0, c = 0;
  ev.Raise(1);  // no handler: nothing happens
  ev.Add(&a, [&](int v) { seen.push_back("a" + std::to_string(v)); });
  // Changes the handler list while it is being raised; the raise under way goes on with the
  // handlers it began with.
  ev.Add(&b, [&](int v) {
    seen.push_back("b" + std::to_string(v));
    ev.Add(&c, [&](int w) { seen.push_back("c" + std::to_string(w)); });  // not part of this raise
    ev.Remove(&a);
  });
  // A second handler under the same owner: both are kept, and a removal takes the later one.
  ev.Add(&a, [&](int v) { seen.push_back("A" + std::to_string(v)); });
  ev.Raise(1);
  // The removal during the raise took the last occurrence of a, which still ran this time.
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "A1"}));
  seen.clear();
  ev.Raise(2);
  // After the first raise the list was a, b, c. This raise changes it again in the same way, but
  // the second c is added too late to run and a still gets its turn.
  EXPECT_EQ(seen, (std::vector<std::string>{"a2", "b2", "c2"}));
  ev.Remove(&b);
  ev.Remove(&b);  // absent: nothing happens
}

TEST_F(EngineTest, HandlerOfADestroyedOwnerIsNeverCalled) {
  Signal<> ev;
  int calls = 0;
  SceneObject o = SceneObject::Create("listener");
  auto* p = o.AddComponent<Probe>();
  // The component is the owner here, so the handler must fall silent when the component is
  // destroyed, without anyone calling Remove.
  ev.Add(p, [&] { ++calls; });
  ev.Raise();
  Destroy(o);
  Frames(1);  // the component's memory is gone now
  ev.Raise();
  EXPECT_EQ(calls, 1);
  // The dead owner's handler is not just skipped but also taken off the list.
  EXPECT_EQ(ev.HandlerCount(), 0u);
}

}  // namespace

// Probe and Linker are the components these tests copy with Instantiate; Waiter, Poller and
// SelfStopper are only added directly.
ORV_REGISTER_COMPONENT(Probe);
ORV_REGISTER_COMPONENT(Linker);

namespace {

TEST(SlotTable, StaleHandlesStayEmptyAndSlotsComeBackLastFreedFirst) {
  // The second argument is the first index the table hands out.
  SlotTable<int> t("things", 1);
  uint32_t a = t.Add(), b = t.Add();
  EXPECT_EQ(a, 1u);  // slot 0 is never handed out here
  EXPECT_EQ(b, 2u);
  uint32_t genA = t.generation(a);
  t.Retire(a);  // handles die at once, before the slot is free
  EXPECT_FALSE(t.Matches(a, genA));
  // A retired slot still counts as live until Free gives it back.
  EXPECT_EQ(t.LiveCount(), 2u);
  t.Free(a);
  // Remove retires and frees in one step. Slot b is thus freed after a and is the first to be used
  // again.
  t.Remove(b);
  EXPECT_EQ(t.LiveCount(), 0u);
  EXPECT_EQ(t.Add(), b);  // last freed first: the same calls give the same indices
  uint32_t again = t.Add();
  EXPECT_EQ(again, a);
  EXPECT_FALSE(t.Matches(a, genA));  // the old handle does not come back to life with its slot
  EXPECT_TRUE(t.Matches(again, t.generation(again)));
  EXPECT_FALSE(t.Matches(again, 0));  // generation 0 is no handle
  // Both slots are in use again at this point, so both are reported.
  EXPECT_EQ(t.ReportLeaks("in a test"), 2u);
}

int g_runResets = 0;
// Registered once for the whole program, so resets made by other tests count too; the test
// compares with the count from before.
ORV_ON_ENGINE_RESET("engine test", [] { ++g_runResets; });

class EngineReset : public orvtest::WorldTest {};

TEST_F(EngineReset, OneCallStartsACleanRun) {
  SceneObject o = SceneObject::Create("Busy");
  auto* w = o.AddComponent<Waiter>();
  // 100 game seconds are far more than three frames, so the routine is still waiting when the
  // reset comes.
  w->StartRoutine(w->WaitGame(100));
  o.AddComponent<SphereCollider>();
  Random::Range(0, 100);
  Frames(3);
  // Checks that there is something to clear; otherwise the zeros expected after the reset would
  // prove nothing.
  ASSERT_EQ(Engine::WaitingRoutineCount(), 1u);
  ASSERT_EQ(Physics::World().Count(), 1u);

  int before = g_runResets;
  // The comma operator seeds first and then draws, so this is the first value of the sequence.
  float firstDraw = (Random::Seed(1), Random::Value());
  // Moves the generator on, so a reset that left it alone would give the third value of the
  // sequence below, not the first.
  Random::Value();
  Engine::Reset();
  EXPECT_EQ(g_runResets, before + 1);  // registered resets run
  EXPECT_EQ(Engine::LiveObjectCount(), 0u);
  EXPECT_EQ(Engine::WaitingRoutineCount(), 0u);
  EXPECT_EQ(Physics::World().Count(), 0u);
  EXPECT_EQ(Time::frameCount(), 0u);
  EXPECT_EQ(Random::Value(), firstDraw);  // the generator starts its sequence again
}

}  // namespace
