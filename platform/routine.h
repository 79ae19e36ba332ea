// Timed routines: coroutines started on a component and owned by its scene object.
//
//   Routine Blink() { while (true) { Toggle(); co_await Seconds(0.05f); } }
//   ... StartRoutine(Blink());
//
// A routine runs synchronously up to its first wait. Waits: NextFrame(), NextFixedStep(),
// Seconds(t) of game time (never ends while the time scale is 0), RealSeconds(t), Until(pred)
// checked once per frame, FramesUntil(pred) (a loop of NextFrame until pred), WaitRoutine(id).
// Deactivating or destroying the owner ends every routine on it at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/coro.h"
#include "platform/scene_object.h"

namespace plat {

enum class WaitKind : uint8_t { None, Frame, FixedStep, GameTime, RealTime, Until };

struct RoutinePromise {
  ObjectNode* owner = nullptr;
  RoutinePromise* prevInOwner = nullptr;
  RoutinePromise* nextInOwner = nullptr;
  uint64_t id = 0;
  bool running = false;
  bool cancelled = false;
  WaitKind wait = WaitKind::None;
  int32_t waitSlot = -1;
  uint64_t stamp = 0;  // frame or fixed-step count when the wait began
  double wake = 0;     // game or real time at which a timed wait ends
  bool (*untilFn)(void*) = nullptr;
  void* untilCtx = nullptr;
  bool untilRequeues = false;  // a FramesUntil wait: a no moves it to the back, as a fresh NextFrame would

  Routine get_return_object();
  co::suspend_always initial_suspend() noexcept { return {}; }
  co::suspend_always final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception();

  // Coroutine frames come from size-class free lists, so steady play does not touch the heap.
  static void* operator new(std::size_t n);
  static void operator delete(void* p, std::size_t n);
};

class Routine {
 public:
  using promise_type = RoutinePromise;
  using Handle = co::coroutine_handle<RoutinePromise>;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  Handle h_;
};

inline Routine RoutinePromise::get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }

namespace detail {
RoutinePromise& PromiseOf(co::coroutine_handle<> h);
void SuspendFrame(RoutinePromise& p);
void SuspendFixed(RoutinePromise& p);
void SuspendGameTime(RoutinePromise& p, float seconds);
void SuspendRealTime(RoutinePromise& p, float seconds);
void SuspendUntil(RoutinePromise& p, bool (*fn)(void*), void* ctx);
void SuspendFramesUntil(RoutinePromise& p, bool (*fn)(void*), void* ctx);
bool RoutineRunning(RoutineId id);
}  // namespace detail

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(co::coroutine_handle<> h) { detail::SuspendFrame(detail::PromiseOf(h)); }
  void await_resume() const noexcept {}
};

struct NextFixedStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(co::coroutine_handle<> h) { detail::SuspendFixed(detail::PromiseOf(h)); }
  void await_resume() const noexcept {}
};

struct Seconds {
  float seconds;
  explicit Seconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(co::coroutine_handle<> h) { detail::SuspendGameTime(detail::PromiseOf(h), seconds); }
  void await_resume() const noexcept {}
};

struct RealSeconds {
  float seconds;
  explicit RealSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(co::coroutine_handle<> h) { detail::SuspendRealTime(detail::PromiseOf(h), seconds); }
  void await_resume() const noexcept {}
};

namespace detail {
// A wait on a predicate asked once per frame; `Suspend` says where the wait goes.
template <class F, void (*Suspend)(RoutinePromise&, bool (*)(void*), void*)>
struct PredicateWait {
  F pred;
  explicit PredicateWait(F f) : pred(std::move(f)) {}
  static bool Call(void* p) { return (*static_cast<F*>(p))(); }
  bool await_ready() { return pred(); }
  void await_suspend(co::coroutine_handle<> h) { Suspend(PromiseOf(h), &Call, &pred); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Waits in its place among the frame's waits until pred() says yes.
template <class F>
struct Until : detail::PredicateWait<F, &detail::SuspendUntil> {
  using detail::PredicateWait<F, &detail::SuspendUntil>::PredicateWait;
};
template <class F>
Until(F) -> Until<F>;

// Waits as `while (!pred()) co_await NextFrame();` does, to the frame and to the place among the
// frame's waits: the answer is asked where the routine would have been resumed, and a no puts
// the wait at the back of the frame's waits, where that loop's next NextFrame would have put it.
// Only the routine is not resumed for every frame the answer is no.
template <class F>
struct FramesUntil : detail::PredicateWait<F, &detail::SuspendFramesUntil> {
  using detail::PredicateWait<F, &detail::SuspendFramesUntil>::PredicateWait;
};
template <class F>
FramesUntil(F) -> FramesUntil<F>;

// Waits until another routine has ended (finished or stopped).
inline auto WaitRoutine(RoutineId id) {
  return Until([id] { return !detail::RoutineRunning(id); });
}

}  // namespace plat
