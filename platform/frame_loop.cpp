// The clocks and the frame loop: one frame of fixed steps, per-frame steps, routines and late
// steps, and the reset that starts a clean run.
#include <string>
#include <utility>
#include <vector>

#include "platform/colliders.h"
#include "platform/engine.h"
#include "platform/widget.h"
#include "platform/engine_internal.h"
#include "platform/log.h"

namespace plat {

namespace internal {
Clock& TheClock() {
  static Clock clock;
  return clock;
}
}  // namespace internal

namespace {

using internal::Clock;
using internal::TheClock;

struct Hooks {
  std::function<void()> fixedStep;
  std::function<void()> endOfFrame;
  std::vector<std::pair<const char*, void (*)()>> runResets;
};
Hooks& TheHooks() {
  static Hooks* h = new Hooks();  // registered from static initialisers; never destroyed
  return *h;
}

void FixedStep() {
  Clock& c = TheClock();
  c.fixedCount++;
  c.fixedTime += c.fixedDeltaTime;
  c.inFixed = true;
  internal::RunFirstFrames();
  internal::RunSteps(internal::Step::FixedUpdate);
  if (TheHooks().fixedStep) TheHooks().fixedStep();
  internal::ResumeFixedStepWaits();
  c.inFixed = false;
}

// Debug builds name the handles a reset left behind: something still holds an object, a
// routine or a collider that should have gone with the scene.
void ReportHandleLeaks() {
#ifndef NDEBUG
  if (size_t n = internal::LiveNodeCount()) Log::Warning("scene objects: " + std::to_string(n) + " still live after a reset");
  if (size_t n = internal::LiveRoutineCount()) Log::Warning("routines: " + std::to_string(n) + " still live after a reset");
  if (size_t n = Physics::World().Count()) Log::Warning("colliders: " + std::to_string(n) + " still live after a reset");
#endif
}

}  // namespace

// ---- time ----

float Time::time() { return static_cast<float>(TheClock().Now()); }
double Time::timeAsDouble() { return TheClock().Now(); }
double Time::frameTimeAsDouble() { return TheClock().time; }
float Time::deltaTime() { return TheClock().inFixed ? TheClock().fixedDeltaTime : TheClock().deltaTime; }
float Time::fixedDeltaTime() { return TheClock().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float dt) {
  if (dt > 0) TheClock().fixedDeltaTime = dt;
}
float Time::timeScale() { return TheClock().timeScale; }
void Time::SetTimeScale(float scale) { TheClock().timeScale = scale < 0 ? 0 : scale; }
float Time::realtimeSinceStartup() { return static_cast<float>(TheClock().realTime); }
float Time::unscaledDeltaTime() { return TheClock().unscaledDeltaTime; }
uint64_t Time::frameCount() { return TheClock().frameCount; }
uint64_t Time::fixedStepCount() { return TheClock().fixedCount; }
bool Time::inFixedStep() { return TheClock().inFixed; }

// ---- engine ----

void Engine::Frame(float realDt) {
  Clock& c = TheClock();
  if (realDt < 0) realDt = 0;
  c.frameCount++;
  c.inFrame = true;
  c.unscaledDeltaTime = realDt;
  c.realTime += realDt;
  c.deltaTime = realDt * c.timeScale;
  c.time += c.deltaTime;
  internal::RunFirstFrames();
  // The interface hears the pointer before the game reads whether it is over an element.
  Widgets::ProcessPointers();
  // Fixed steps catch up with game time; a tiny tolerance keeps float drift from losing a step.
  const double eps = 1e-9;
  while (c.fixedDeltaTime > 0 && c.fixedTime + c.fixedDeltaTime <= c.time + eps) FixedStep();
  internal::RunFirstFrames();
  internal::RunSteps(internal::Step::Update);
  internal::ResumeFrameWaits();
  internal::RunSteps(internal::Step::LateUpdate);
  internal::FreeGraveyard();
  c.inFrame = false;
  if (TheHooks().endOfFrame) TheHooks().endOfFrame();
}

void Engine::Reset() {
  internal::DestroySceneObjects();
  internal::DestroyAssets();
  TheClock() = Clock{};
  internal::DropPendingFirstFrames();
  ReportHandleLeaks();
  for (auto& [what, reset] : TheHooks().runResets) reset();
}

bool Engine::AddRunReset(const char* what, void (*reset)()) {
  if (reset) TheHooks().runResets.emplace_back(what, reset);
  return true;
}

void Engine::CollectDestroyed() { internal::FreeGraveyard(); }
void Engine::SetFixedStepHook(std::function<void()> hook) { TheHooks().fixedStep = std::move(hook); }
void Engine::SetEndOfFrameHook(std::function<void()> hook) { TheHooks().endOfFrame = std::move(hook); }
bool Engine::InFrame() { return TheClock().inFrame; }
void Engine::AddSceneResetHook(std::function<void()> hook) { internal::AddSceneResetHook(std::move(hook)); }

size_t Engine::LiveObjectCount() {
  size_t n = 0;
  internal::ForEachNode([&](ObjectNode*) { ++n; });
  return n;
}

size_t Engine::WaitingRoutineCount() { return internal::WaitingRoutineCount(); }

}  // namespace plat
