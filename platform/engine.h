// Time and the frame loop.
//
// One frame: first-frame steps of components that became active; fixed steps (as many as
// the accumulated game time allows at the fixed-step length), each followed by trigger
// contacts and the routines waiting on a fixed step; per-frame steps; routines waiting on
// a frame or on time; late-frame steps; then objects destroyed during the frame are freed
// and a requested scene change happens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plat {

class Time {
 public:
  // Game time in seconds (the fixed-step clock while inside a fixed step).
  static float time();
  static double timeAsDouble();
  // The frame's game time, the same inside its fixed steps (which run behind it on their clock).
  static double frameTimeAsDouble();
  // Game seconds this frame (the fixed-step length inside a fixed step).
  static float deltaTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float dt);
  static float timeScale();
  static void SetTimeScale(float scale);
  static float realtimeSinceStartup();
  static float unscaledDeltaTime();
  static uint64_t frameCount();
  static uint64_t fixedStepCount();
  static bool inFixedStep();
};

class Engine {
 public:
  // Runs one frame that lasted `realDt` seconds of real time.
  static void Frame(float realDt);
  // Destroys every scene object and template, ends every routine and resets the clocks.
  static void Reset();
  // Frees objects destroyed so far (done at the end of every frame anyway).
  static void CollectDestroyed();
  // Called at every fixed step after the components' fixed steps (physics contacts).
  static void SetFixedStepHook(std::function<void()> hook);
  static void SetEndOfFrameHook(std::function<void()> hook);
  static bool InFrame();
  // Called when the scene is about to be replaced or reset (services drop per-scene state).
  static void AddSceneResetHook(std::function<void()> hook);
  // Per-run state (the hub's handlers, input, random, loaded catalogues, ...) registers how it
  // returns to its starting state, so one Reset() call starts a clean run and a new subsystem
  // cannot be forgotten. Reset() runs every registered reset after the scene and the templates
  // are destroyed, in registration order; resets must not depend on each other's order.
  // Returns true so it can initialise a static: ORV_ON_ENGINE_RESET(MyState::Reset);
  static bool AddRunReset(const char* what, void (*reset)());

  static size_t LiveObjectCount();
  static size_t WaitingRoutineCount();
};

}  // namespace plat

#define ORV_ON_ENGINE_RESET_CAT2(a, b) a##b
#define ORV_ON_ENGINE_RESET_CAT(a, b) ORV_ON_ENGINE_RESET_CAT2(a, b)
// Registers a reset from a source file: ORV_ON_ENGINE_RESET("hub handlers", [] { ... });
#define ORV_ON_ENGINE_RESET(what, fn) \
  [[maybe_unused]] static const bool ORV_ON_ENGINE_RESET_CAT(orv_reset_, __LINE__) = ::plat::Engine::AddRunReset(what, fn)

