// Routines: starting, stopping and resuming them, their waits, and the pool their frames come from.
#include "platform/routine.h"

#include <exception>
#include <new>

#include "platform/engine_internal.h"
#include "platform/log.h"
#include "platform/slot_table.h"

namespace plat {

namespace internal {

namespace {

// Shared by the whole process. A promise sits in at most one of the four wait lists at a time, and
// its `waitSlot` is its position there.
struct RoutineTable {
  // Routine ids: slot index in the low 32 bits, generation in the high 32 bits; index 0 unused.
  SlotTable<RoutinePromise*> slots{"routines", 1};
  HoleyList<RoutinePromise> frameWaits, fixedWaits, gameWaits, realWaits;
};

RoutineTable& Routines() {
  static RoutineTable* t = new RoutineTable();  // never destroyed, like the object table
  return *t;
}

HoleyList<RoutinePromise>& WaitsFor(WaitKind k) {
  RoutineTable& t = Routines();
  switch (k) {
    case WaitKind::FixedStep: return t.fixedWaits;
    case WaitKind::GameTime: return t.gameWaits;
    case WaitKind::RealTime: return t.realWaits;
    default: return t.frameWaits;
  }
}

// Pushes at the head, so CancelRoutines ends an object's newest routine first.
void LinkRoutine(ObjectNode* n, RoutinePromise* p) {
  p->owner = n;
  p->prevInOwner = nullptr;
  p->nextInOwner = n->routines;
  if (n->routines) n->routines->prevInOwner = p;
  n->routines = p;
}

// A second call does nothing because `owner` is already null; Resume relies on this after a
// routine was cancelled while running. Freeing the slot also makes RoutineRunning answer false at
// once.
void UnlinkRoutine(RoutinePromise* p) {
  if (!p->owner) return;
  if (p->prevInOwner)
    p->prevInOwner->nextInOwner = p->nextInOwner;
  else
    p->owner->routines = p->nextInOwner;
  if (p->nextInOwner) p->nextInOwner->prevInOwner = p->prevInOwner;
  p->owner = nullptr;
  p->prevInOwner = p->nextInOwner = nullptr;
  RoutineTable& t = Routines();
  uint32_t index = static_cast<uint32_t>(p->id & 0xffffffffu);
  if (index && index < t.slots.size() && t.slots[index] == p) {
    t.slots[index] = nullptr;
    t.slots.Remove(index);
  }
}

void RemoveWait(RoutinePromise* p) {
  if (p->wait == WaitKind::None || p->waitSlot < 0) return;
  WaitsFor(p->wait).Leave(p->waitSlot);
  p->wait = WaitKind::None;
  p->waitSlot = -1;
}

// A running coroutine's frame can't be destroyed from inside itself, so only the unlinking happens
// now and Resume destroys the frame later.
void Cancel(RoutinePromise* p) {
  UnlinkRoutine(p);
  if (p->running) {
    p->cancelled = true;  // ended by the resumer once it suspends
    return;
  }
  RemoveWait(p);
  Routine::Handle::from_promise(*p).destroy();
}

// Resumes a routine; ends it if it finished or was stopped while running.
void Resume(RoutinePromise* p) {
  auto h = Routine::Handle::from_promise(*p);
  p->running = true;
  h.resume();
  p->running = false;
  if (h.done() || p->cancelled) {
    UnlinkRoutine(p);
    // A routine cancelled while running may have suspended again, which put it back in a wait
    // list; it must leave that list before its frame goes.
    RemoveWait(p);
    h.destroy();
  }
}

void Suspend(RoutinePromise& p, WaitKind k) {
  p.wait = k;
  p.waitSlot = WaitsFor(k).Add(&p);
}

template <class Due>
void ResumeDue(HoleyList<RoutinePromise>& w, Due due) {
  w.Walk([&](RoutinePromise* p, size_t i) {
    if (!due(p)) return;
    // Leaving the list comes before Resume: the routine may suspend again and set a new `wait` and
    // `waitSlot`, or be destroyed, so `p` is not touched afterwards.
    w.Leave(static_cast<int32_t>(i));
    p->wait = WaitKind::None;
    p->waitSlot = -1;
    Resume(p);
  });
  // Closing the holes moves entries, so each survivor is told its new position; a stale `waitSlot`
  // would make RemoveWait drop another routine.
  w.Compact([](RoutinePromise* p, int32_t pos) { p->waitSlot = pos; });
}

}  // namespace

// Runs the routine up to its first suspension before returning, so the returned id may belong to a
// routine that has already ended. The id is empty when nothing was started.
RoutineId StartRoutine(Component* c, Routine&& r) {
  auto h = r.Release();
  if (!h) return {};
  ObjectNode* n = c->node();
  if (!n || n->destroyed || !n->activeInHierarchy) {
    Log::Warning("Routine not started: its object is inactive", n ? n->id : ObjId{});
    h.destroy();
    return {};
  }
  RoutinePromise* p = &h.promise();
  RoutineTable& t = Routines();
  uint32_t index = t.slots.Add();
  t.slots[index] = p;
  // Index 5 with generation 2 gives 0x200000005; a reused slot gets told apart by its generation.
  p->id = (static_cast<uint64_t>(t.slots.generation(index)) << 32) | index;
  LinkRoutine(n, p);
  // Copied before Resume, which may destroy the frame that holds `p`.
  RoutineId id{p->id};
  Resume(p);
  return id;
}

// Searches only the routines of this component's object; an id from another object, or one already
// ended, is ignored.
void StopRoutine(Component* c, RoutineId id) {
  ObjectNode* n = c->node();
  if (!n) return;
  for (RoutinePromise* p = n->routines; p; p = p->nextInOwner)
    if (p->id == id.value) {
      Cancel(p);
      return;
    }
}

// Cancel unlinks the head even when it is running, so the loop ends.
void CancelRoutines(ObjectNode* n) {
  while (n->routines) Cancel(n->routines);
}

void ResumeFixedStepWaits() {
  uint64_t step = TheClock().fixedCount;
  // A wait made during step 10 is due from step 11, so a routine can't run twice in one step.
  ResumeDue(Routines().fixedWaits, [step](RoutinePromise* p) { return p->stamp < step; });
}

void ResumeFrameWaits() {
  const Clock& clock = TheClock();
  uint64_t frame = clock.frameCount;
  HoleyList<RoutinePromise>& w = Routines().frameWaits;
  ResumeDue(w, [frame, &w](RoutinePromise* p) {
    if (p->stamp >= frame) return false;
    if (!p->untilFn || p->untilFn(p->untilCtx)) return true;
    // A FramesUntil wait answered no: what the routine would do, resumed, is wait for the next
    // frame from the back of the list.
    if (p->untilRequeues) {
      w.Leave(p->waitSlot);
      // The new stamp keeps the requeued entry from being asked again this frame.
      p->stamp = frame;
      p->waitSlot = w.Add(p);
    }
    return false;
  });
  const double now = clock.time, real = clock.realTime;
  // The tolerance absorbs rounding: a wake time of 1.0 is due at 0.99999995.
  ResumeDue(Routines().gameWaits, [now](RoutinePromise* p) { return now + 1e-7 >= p->wake; });
  ResumeDue(Routines().realWaits, [real](RoutinePromise* p) { return real + 1e-7 >= p->wake; });
}

size_t WaitingRoutineCount() {
  RoutineTable& t = Routines();
  size_t n = 0;
  for (auto* w : {&t.frameWaits, &t.fixedWaits, &t.gameWaits, &t.realWaits})
    for (RoutinePromise* p : w->items)
      if (p) ++n;
  return n;
}

size_t LiveRoutineCount() { return Routines().slots.LiveCount(); }

}  // namespace internal

// ---- coroutine frame pool ----

namespace {
constexpr size_t kFrameClass = 64;
constexpr size_t kFrameClasses = 32;  // up to 2 KiB frames come from the pool
struct FreeFrame {
  FreeFrame* next;
};
FreeFrame* freeFrames[kFrameClasses] = {};
}  // namespace

// ---- routines: awaiters ----

namespace detail {
RoutinePromise& PromiseOf(co::coroutine_handle<> h) {
  return co::coroutine_handle<RoutinePromise>::from_address(h.address()).promise();
}
// Clears `untilFn` because the same promise may still hold the condition of an earlier wait.
void SuspendFrame(RoutinePromise& p) {
  p.stamp = internal::TheClock().frameCount;
  p.untilFn = nullptr;
  internal::Suspend(p, WaitKind::Frame);
}
void SuspendFixed(RoutinePromise& p) {
  p.stamp = internal::TheClock().fixedCount;
  internal::Suspend(p, WaitKind::FixedStep);
}
// Zero or negative seconds still wait for the next frame.
void SuspendGameTime(RoutinePromise& p, float seconds) {
  if (seconds <= 0) return SuspendFrame(p);
  p.wake = internal::TheClock().Now() + seconds;
  internal::Suspend(p, WaitKind::GameTime);
}
void SuspendRealTime(RoutinePromise& p, float seconds) {
  if (seconds <= 0) return SuspendFrame(p);
  p.wake = internal::TheClock().realTime + seconds;
  internal::Suspend(p, WaitKind::RealTime);
}
// `fn` is first asked in the next frame, so `ctx` must stay valid until the wait ends.
void SuspendUntil(RoutinePromise& p, bool (*fn)(void*), void* ctx) {
  p.stamp = internal::TheClock().frameCount;
  p.untilFn = fn;
  p.untilCtx = ctx;
  p.untilRequeues = false;
  internal::Suspend(p, WaitKind::Frame);
}
void SuspendFramesUntil(RoutinePromise& p, bool (*fn)(void*), void* ctx) {
  SuspendUntil(p, fn, ctx);
  // Set last, since SuspendUntil resets it to false.
  p.untilRequeues = true;
}
bool RoutineRunning(RoutineId id) {
  uint32_t index = static_cast<uint32_t>(id.value & 0xffffffffu);
  uint32_t gen = static_cast<uint32_t>(id.value >> 32);
  return internal::Routines().slots.Matches(index, gen) && internal::Routines().slots[index];
}
}  // namespace detail

// Rethrows to learn the type, then swallows the exception, so it never reaches Resume's caller.
// `owner` is null if the routine was stopped while running.
void RoutinePromise::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("Routine ended by an error: ") + e.what(), owner ? owner->id : ObjId{});
  } catch (...) {
    Log::Error("Routine ended by an unknown error", owner ? owner->id : ObjId{});
  }
}

void* RoutinePromise::operator new(std::size_t n) {
  // Rounds up: 100 bytes fall in class 2, a 128-byte block.
  size_t cls = (n + kFrameClass - 1) / kFrameClass;
  if (cls < kFrameClasses && freeFrames[cls]) {
    FreeFrame* f = freeFrames[cls];
    freeFrames[cls] = f->next;
    return f;
  }
  // Allocates the full class size, so the block can later serve any frame of its class.
  if (cls < kFrameClasses) return ::operator new(cls * kFrameClass);
  return ::operator new(n);
}

// Pooled blocks are kept for reuse and not returned to the heap; `n` must lead to the same class
// as at allocation.
void RoutinePromise::operator delete(void* p, std::size_t n) {
  size_t cls = (n + kFrameClass - 1) / kFrameClass;
  if (cls < kFrameClasses) {
    auto* f = static_cast<FreeFrame*>(p);
    f->next = freeFrames[cls];
    freeFrames[cls] = f;
    return;
  }
  ::operator delete(p);
}


}  // namespace plat
