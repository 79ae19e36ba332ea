/*
 * Runs the scene: it keeps objects in a table of slots, brings their components up and down, steps
 * them and resumes their routines. Frame sets the order: starts, fixed steps, Update, waiting
 * routines, LateUpdate, then the freeing of destroyed objects. The state sits in one State reached
 * through S(), with no locks, so calls belong on one thread. Lists that may be in the middle of a
 * walk get null holes instead of erasures and are compacted later. Destroying an object makes its
 * ids stale at once, but its memory stays until FreeGraveyard.
 */
#include "platform/engine.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <exception>
#include <new>

#include "platform/engine_internal.h"
#include "platform/fields.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/scene_object.h"

namespace plat {

namespace {

using Slot = detail::NodeSlot;

enum ListKind { kUpdate = 0, kFixed = 1, kLate = 2 };

// Components in the order they were added, with null where one was removed. `iterating` counts the
// walks under way, nested ones included; entries may only move while it is 0, since a walk goes by
// index.
struct StepList {
  std::vector<Component*> items;
  int iterating = 0;
  bool holes = false;
};

// The same scheme for suspended routines. A promise's waitSlot is its index here, so whoever moves
// an entry must update it.
struct WaitList {
  std::vector<RoutinePromise*> items;
  bool holes = false;
  int iterating = 0;
};

struct State {
  std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 is never used
  // Indices come back here only in FreeGraveyard, so a slot is not reused while its destroyed node
  // is still allocated.
  std::vector<uint32_t> freeSlots;
  std::vector<ObjectNode*> graveyard;
  StepList lists[3];
  // The id goes with the pointer because the component may be freed before its turn; the id is
  // checked before the pointer is used.
  std::vector<std::pair<Component*, ObjId>> pendingStart;
  WaitList frameWaits, fixedWaits, gameWaits, realWaits;
  std::deque<std::vector<ObjectNode*>> scratch;  // one per nesting depth of activation (stable references)
  int scratchDepth = 0;
  // Routine ids: slot index in the low 32 bits, generation in the high 32 bits.
  std::vector<std::pair<RoutinePromise*, uint32_t>> routineSlots = {{nullptr, 1}};
  std::vector<uint32_t> freeRoutineSlots;

  double time = 0, fixedTime = 0, realTime = 0;
  float deltaTime = 0, unscaledDeltaTime = 0, fixedDeltaTime = 0.02f, timeScale = 1;
  uint64_t frameCount = 0, fixedCount = 0;
  bool inFixed = false;
  bool inFrame = false;
  std::function<void()> fixedHook;
  std::function<void()> endOfFrameHook;
  std::vector<std::function<void()>> sceneResetHooks;
  std::vector<std::pair<const char*, void (*)()>> runResets;
};

// The first call also publishes the slot array through detail::g_nodeSlots. Growing the vector can
// move the array, so NewNode publishes it again.
State& S() {
  static State* s = [] {
    auto* st = new State();  // never destroyed: static destructors must not free live objects
    detail::g_nodeSlots = st->slots.data();
    detail::g_nodeSlotCount = static_cast<uint32_t>(st->slots.size());
    return st;
  }();
  return *s;
}

// Closes the holes and keeps the order: [A, null, B] becomes [A, B] and B's waitSlot goes from 2
// to 1. During a walk it does nothing; the end of the outermost ProcessWaits calls it again.
void CompactWaits(WaitList& w) {
  if (!w.holes || w.iterating) return;
  size_t j = 0;
  for (size_t i = 0; i < w.items.size(); ++i) {
    RoutinePromise* p = w.items[i];
    if (!p) continue;
    p->waitSlot = static_cast<int32_t>(j);
    w.items[j++] = p;
  }
  w.items.resize(j);
  w.holes = false;
}

WaitList& ListFor(WaitKind k) {
  State& s = S();
  switch (k) {
    case WaitKind::FixedStep: return s.fixedWaits;
    case WaitKind::GameTime: return s.gameWaits;
    case WaitKind::RealTime: return s.realWaits;
    default: return s.frameWaits;
  }
}

// ---- coroutine frame pool ----
constexpr size_t kFrameClass = 64;
constexpr size_t kFrameClasses = 32;  // up to 2 KiB frames come from the pool
struct FreeFrame {
  FreeFrame* next;
};
// Each free block holds the link to the next one in its own first bytes. Blocks are kept for later
// frames and not given back to the heap.
FreeFrame* g_freeFrames[kFrameClasses] = {};

}  // namespace

struct EngineCore {
  // Takes ownership but runs no hooks. Awake and OnEnable come from EnableComponent or
  // ActivateMany, so a node can be fully assembled first.
  static Component* Attach(ObjectNode* n, std::unique_ptr<Component> c) {
    c->node_ = n;
    n->components.push_back(std::move(c));
    n->cachedType = nullptr;
    return n->components.back().get();
  }
  // ---- step lists ----
  static void ListAdd(Component* c) {
    const ComponentType& t = c->Type();
    bool want[3] = {t.hasUpdate, t.hasFixedUpdate, t.hasLateUpdate};
    for (int k = 0; k < 3; ++k) {
      // A component that is already in the list keeps its single entry, so a repeated call cannot
      // make it step twice.
      if (!want[k] || c->listSlot_[k] >= 0) continue;
      StepList& l = S().lists[k];
      c->listSlot_[k] = static_cast<int>(l.items.size());
      l.items.push_back(c);
    }
  }
  static void ListRemove(Component* c) {
    for (int k = 0; k < 3; ++k) {
      int slot = c->listSlot_[k];
      if (slot < 0) continue;
      StepList& l = S().lists[k];
      l.items[slot] = nullptr;
      l.holes = true;
      c->listSlot_[k] = -1;
    }
  }
  static void Compact(StepList& l) {
    if (!l.holes || l.iterating) return;
    size_t j = 0;
    for (size_t i = 0; i < l.items.size(); ++i) {
      Component* c = l.items[i];
      if (!c) continue;
      // The component has one slot number for each list, so the list's own index is found by
      // address before the number is updated.
      for (int k = 0; k < 3; ++k)
        if (&S().lists[k] == &l) c->listSlot_[k] = static_cast<int>(j);
      l.items[j++] = c;
    }
    l.items.resize(j);
    l.holes = false;
  }
  template <class Fn>
  static void RunList(int kind, Fn fn) {
    StepList& l = S().lists[kind];
    Compact(l);
    ++l.iterating;
    // The length is taken before the walk, so components added by a callback wait for the next
    // walk. Those removed by a callback are met as null and skipped.
    size_t n = l.items.size();
    for (size_t i = 0; i < n && i < l.items.size(); ++i) {
      Component* c = l.items[i];
      if (c) fn(c);
    }
    --l.iterating;
    Compact(l);
  }

  // ---- enabling ----
  static void EnableComponent(Component* c) {
    // Callers need not check anything first: a component that is already up, switched off, on an
    // inactive object or on a destroyed one is left alone.
    if (c->enableCalled_ || !c->enabled_ || !c->node_->activeInHierarchy || c->node_->destroyed) return;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
      // Awake may have disabled the component or deactivated or destroyed its object, so the
      // conditions are tested again before OnEnable.
      if (!c->enabled_ || !c->node_->activeInHierarchy || c->node_->destroyed) return;
    }
    // Set before OnEnable runs, so that a component that disables itself in there still gets its
    // OnDisable.
    c->enableCalled_ = true;
    // Step lists hold only components whose first frame has run.
    if (c->started_)
      ListAdd(c);
    else
      S().pendingStart.emplace_back(c, c->node_->id);
    c->OnEnable();
  }
  // Only a component whose enabling went through gets OnDisable, which keeps the two hooks paired.
  // `listening_` is ended last, so it is still in place while OnDisable runs.
  static void DisableComponent(Component* c) {
    if (!c->enableCalled_) return;
    c->enableCalled_ = false;
    ListRemove(c);
    c->OnDisable();
    c->listening_.EndAll();
  }

  // ---- activation ----
  static std::vector<ObjectNode*>& Scratch() {
    State& s = S();
    if (static_cast<int>(s.scratch.size()) <= s.scratchDepth) s.scratch.resize(s.scratchDepth + 1);
    auto& v = s.scratch[s.scratchDepth];
    v.clear();
    return v;
  }
  // Marks nodes active while gathering them, parents before children. With A on, its child B on
  // and its child C off, `out` gets A and B, and nothing below C is visited. Templates (isAsset)
  // never become active.
  static void CollectBecomingActive(ObjectNode* n, bool parentActive, std::vector<ObjectNode*>& out) {
    bool now = parentActive && n->activeSelf && !n->destroyed && !n->isAsset;
    if (!now || n->activeInHierarchy) return;  // already active: its children are settled too
    n->activeInHierarchy = true;
    out.push_back(n);
    for (size_t i = 0; i < n->children.size(); ++i) CollectBecomingActive(n->children[i], true, out);
  }
  // Brings `n` (whose parent is active or absent) and its active descendants up:
  // creation steps of all of them first, then their activation steps.
  static void ActivateFrom(ObjectNode* n) { ActivateMany(&n, 1); }
  static void ActivateMany(ObjectNode* const* roots, size_t count) {
    auto& nodes = Scratch();
    // Raised while `nodes` is in use, so that an Awake or OnEnable which activates other objects
    // gets the next vector instead of clearing this one.
    ++S().scratchDepth;
    for (size_t r = 0; r < count; ++r) {
      ObjectNode* n = roots[r];
      bool parentActive = !n->parent || n->parent->activeInHierarchy;
      CollectBecomingActive(n, parentActive, nodes);
    }
    // Components that enable early, such as colliders, are fully up before the other components'
    // Awake, so a physics query made there can already find them. The loops go by index and read
    // the size again each time, because a hook may add components.
    for (size_t i = 0; i < nodes.size(); ++i) {
      ObjectNode* o = nodes[i];
      for (size_t k = 0; k < o->components.size(); ++k) {
        Component* c = o->components[k].get();
        if (c->EnablesEarly()) EnableComponent(c);
      }
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
      ObjectNode* o = nodes[i];
      for (size_t k = 0; k < o->components.size(); ++k) {
        Component* c = o->components[k].get();
        // An earlier hook in this same activation may have switched this object off or destroyed
        // it, so the state is read again instead of relying on `nodes`.
        if (!c->awoken_ && c->enabled_ && o->activeInHierarchy && !o->destroyed) {
          c->awoken_ = true;
          c->Awake();
        }
      }
    }
    // Every awake component gets OnEnable only after the whole group has had its Awake. Those that
    // were enabled early are skipped through enableCalled_.
    for (size_t i = 0; i < nodes.size(); ++i) {
      ObjectNode* o = nodes[i];
      for (size_t k = 0; k < o->components.size(); ++k) EnableComponent(o->components[k].get());
    }
    --S().scratchDepth;
  }
  // The flag falls first, so hooks see the object as inactive and a nested call returns at once.
  // Routines end before OnDisable. A child that is already inactive ends the walk on its branch,
  // as everything below it is inactive too.
  static void DeactivateFrom(ObjectNode* n) {
    if (!n->activeInHierarchy) return;
    n->activeInHierarchy = false;
    CancelRoutines(n);
    for (size_t k = 0; k < n->components.size(); ++k) DisableComponent(n->components[k].get());
    for (size_t i = 0; i < n->children.size(); ++i) DeactivateFrom(n->children[i]);
  }
  // Under an inactive parent, switching on only stores activeSelf; the object comes up later, when
  // the parent does.
  static void SetActive(ObjectNode* n, bool active) {
    if (n->activeSelf == active) return;
    n->activeSelf = active;
    if (active)
      ActivateFrom(n);
    else
      DeactivateFrom(n);
  }
  // Disabling a component does not stop its routines. They belong to the object and end when it is
  // deactivated or destroyed.
  static void SetEnabled(Component* c, bool e) {
    if (c->enabled_ == e) return;
    c->enabled_ = e;
    if (e)
      EnableComponent(c);
    else
      DisableComponent(c);
  }

  // ---- routines ----
  static void LinkRoutine(ObjectNode* n, RoutinePromise* p) {
    // Routines form a doubly linked list through their promises, newest first, so unlinking takes
    // no search and no allocation.
    p->owner = n;
    p->prevInOwner = nullptr;
    p->nextInOwner = n->routines;
    if (n->routines) n->routines->prevInOwner = p;
    n->routines = p;
  }
  static void UnlinkRoutine(RoutinePromise* p) {
    // A null owner means it was unlinked before. A routine cancelled while running comes here
    // twice, once from Cancel and once from Resume.
    if (!p->owner) return;
    if (p->prevInOwner)
      p->prevInOwner->nextInOwner = p->nextInOwner;
    else
      p->owner->routines = p->nextInOwner;
    if (p->nextInOwner) p->nextInOwner->prevInOwner = p->prevInOwner;
    p->owner = nullptr;
    p->prevInOwner = p->nextInOwner = nullptr;
    State& s = S();
    uint32_t index = static_cast<uint32_t>(p->id & 0xffffffffu);
    if (index && index < s.routineSlots.size() && s.routineSlots[index].first == p) {
      s.routineSlots[index].first = nullptr;
      // The new generation makes RoutineIds already handed out stale: with slot 5 going from
      // generation 1 to 2, an id holding (1, 5) no longer matches a routine that reuses the slot.
      s.routineSlots[index].second++;
      s.freeRoutineSlots.push_back(index);
    }
  }
  static void RemoveWait(RoutinePromise* p) {
    if (p->wait == WaitKind::None || p->waitSlot < 0) return;
    WaitList& w = ListFor(p->wait);
    // Nulled and not erased, because ProcessWaits may be walking this very list.
    w.items[p->waitSlot] = nullptr;
    w.holes = true;
    p->wait = WaitKind::None;
    p->waitSlot = -1;
  }
  static void DestroyFrame(RoutinePromise* p) { Routine::Handle::from_promise(*p).destroy(); }
  // Unlinking comes first, so the id reads as ended at once and CancelRoutines moves on to the
  // next routine. A frame that is executing cannot be destroyed under itself and is only flagged.
  static void Cancel(RoutinePromise* p) {
    UnlinkRoutine(p);
    if (p->running) {
      p->cancelled = true;  // ended by the resumer once it suspends
      return;
    }
    RemoveWait(p);
    DestroyFrame(p);
  }
  static void CancelRoutines(ObjectNode* n) {
    while (n->routines) Cancel(n->routines);
  }
  // Resumes a routine; ends it if it finished or was stopped while running.
  static void Resume(RoutinePromise* p) {
    auto h = Routine::Handle::from_promise(*p);
    p->running = true;
    h.resume();
    p->running = false;
    // A routine cancelled during its own run may have suspended again and entered a wait list. It
    // must leave that list before its frame is destroyed, or the list would keep a dangling
    // pointer.
    if (h.done() || p->cancelled) {
      UnlinkRoutine(p);
      RemoveWait(p);
      h.destroy();
    }
  }
  // Takes over the coroutine frame and runs it up to its first suspension before returning. On an
  // inactive object the frame is destroyed unrun and the empty id comes back.
  static RoutineId Start(Component* c, Routine&& r) {
    auto h = r.Release();
    if (!h) return {};
    ObjectNode* n = c->node_;
    if (!n || n->destroyed || !n->activeInHierarchy) {
      Log::Warning("Routine not started: its object is inactive", n ? n->id : ObjId{});
      h.destroy();
      return {};
    }
    RoutinePromise* p = &h.promise();
    State& s = S();
    uint32_t index;
    if (!s.freeRoutineSlots.empty()) {
      index = s.freeRoutineSlots.back();
      s.freeRoutineSlots.pop_back();
    } else {
      index = static_cast<uint32_t>(s.routineSlots.size());
      s.routineSlots.emplace_back(nullptr, 1);
    }
    s.routineSlots[index].first = p;
    // Generation 3 in slot 5 gives 0x300000005. Slot 0 is kept out of use, so a value of 0 means
    // no routine.
    p->id = (static_cast<uint64_t>(s.routineSlots[index].second) << 32) | index;
    LinkRoutine(n, p);
    // Copied out before Resume, which destroys the promise if the routine finishes in its first
    // stretch.
    RoutineId id{p->id};
    Resume(p);
    return id;
  }
  // Looks only among the routines of this component's object, so any component of that object can
  // stop one. An id that has ended or belongs elsewhere does nothing.
  static void Stop(Component* c, RoutineId id) {
    if (!c->node_) return;
    for (RoutinePromise* p = c->node_->routines; p; p = p->nextInOwner)
      if (p->id == id.value) {
        Cancel(p);
        return;
      }
  }
  static void Suspend(RoutinePromise& p, WaitKind k) {
    WaitList& w = ListFor(k);
    p.wait = k;
    p.waitSlot = static_cast<int32_t>(w.items.size());
    w.items.push_back(&p);
  }
  template <class Due>
  static void ProcessWaits(WaitList& w, Due due) {
    ++w.iterating;
    // Routines that suspend into this list during the walk land beyond `n` and are not looked at
    // until the next one.
    size_t n = w.items.size();
    for (size_t i = 0; i < n; ++i) {
      RoutinePromise* p = w.items[i];
      if (!p || !due(p)) continue;
      // The wait is cleared before resuming, because the routine may suspend again at once and
      // record a new wait, which a later clearing would wipe out.
      w.items[i] = nullptr;
      w.holes = true;
      p->wait = WaitKind::None;
      p->waitSlot = -1;
      Resume(p);
    }
    --w.iterating;
    CompactWaits(w);
  }

  // ---- destruction ----
  static void MarkDestroyed(ObjectNode* n) {
    for (size_t k = 0; k < n->components.size(); ++k) {
      Component* c = n->components[k].get();
      ListRemove(c);
      // OnDestroy goes only to components that had their Awake. It runs before the node is marked,
      // so the object's own id still resolves inside it.
      if (c->awoken_ && !c->destroyCalled_) {
        c->destroyCalled_ = true;
        c->OnDestroy();
      }
    }
    n->destroyed = true;
    State& s = S();
    Slot& slot = s.slots[n->id.index];
    // From here on, ids that name this object no longer match its slot. A counter that wraps
    // around skips 0.
    slot.gen++;
    if (slot.gen == 0) slot.gen = 1;
    s.graveyard.push_back(n);
    for (size_t i = 0; i < n->children.size(); ++i) MarkDestroyed(n->children[i]);
  }
  // The order matters: OnDisable runs first, while the object is still in its tree, then the
  // parent lets go of it, and OnDestroy comes last, parents before children. A null or already
  // destroyed node is ignored.
  static void Destroy(ObjectNode* n) {
    if (!n || n->destroyed) return;
    DeactivateFrom(n);
    // DeactivateFrom turns back at inactive branches, so this second walk covers the whole tree.
    CancelRoutinesTree(n);
    if (n->parent) {
      auto& ch = n->parent->children;
      ch.erase(std::remove(ch.begin(), ch.end(), n), ch.end());
      n->parent = nullptr;
    }
    MarkDestroyed(n);
  }
  static void CancelRoutinesTree(ObjectNode* n) {
    CancelRoutines(n);
    for (ObjectNode* c : n->children) CancelRoutinesTree(c);
  }
  static void FreeGraveyard() {
    State& s = S();
    while (!s.graveyard.empty()) {
      // The batch is swapped out because a component's destructor may destroy further objects.
      // Those go into the emptied graveyard and are handled by the next round of the outer loop.
      std::vector<ObjectNode*> g;
      g.swap(s.graveyard);
      // All slots of the batch are cleared before the first delete, so no slot points at freed
      // memory while destructors run.
      for (ObjectNode* n : g) {
        s.slots[n->id.index].node = nullptr;
        s.freeSlots.push_back(n->id.index);
      }
      for (ObjectNode* n : g) {
        // Destroyed children have graveyard entries of their own and are deleted through those.
        n->children.clear();
        delete n;
      }
    }
    // Step lists may still hold holes for freed components.
    for (auto& l : s.lists) Compact(l);
  }

  static void RunStarts() {
    State& s = S();
    // Goes by index and copies the entry, since Start may activate objects and grow the vector.
    // Those newcomers are started in this same pass.
    for (size_t i = 0; i < s.pendingStart.size(); ++i) {
      auto [c, id] = s.pendingStart[i];
      // The id is tested before `c` is touched, as `c` may be freed. A disabled component is
      // dropped here and queued again when it is enabled; one queued twice that way is caught by
      // started_.
      if (!ResolveNode(id) || c->started_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      c->Start();
      // Start may have disabled the component or destroyed its object; then it must not enter the
      // step lists.
      if (c->enableCalled_ && ResolveNode(id)) ListAdd(c);
    }
    s.pendingStart.clear();
  }

  static void FixedStep() {
    State& s = S();
    s.fixedCount++;
    s.fixedTime += s.fixedDeltaTime;
    s.inFixed = true;
    // Objects made during the previous fixed step get their Start before their first FixedUpdate.
    RunStarts();
    RunList(kFixed, [](Component* c) { c->FixedUpdate(); });
    if (s.fixedHook) s.fixedHook();
    uint64_t step = s.fixedCount;
    // A wait begun in step 7 carries stamp 7 and ends in step 8, even if it began earlier in the
    // same pass.
    ProcessWaits(s.fixedWaits, [step](RoutinePromise* p) { return p->stamp < step; });
    s.inFixed = false;
  }

  static void Frame(float realDt) {
    State& s = S();
    if (realDt < 0) realDt = 0;
    s.frameCount++;
    s.inFrame = true;
    s.unscaledDeltaTime = realDt;
    s.realTime += realDt;
    s.deltaTime = realDt * s.timeScale;
    // With timeScale 2 and realDt 0.025, game time moves by 0.05. Two fixed steps of 0.02 follow,
    // and the remaining 0.01 counts towards the next frame.
    s.time += s.deltaTime;
    RunStarts();
    // Fixed steps catch up with game time; a tiny tolerance keeps float drift from losing a step.
    const double eps = 1e-9;
    while (s.fixedDeltaTime > 0 && s.fixedTime + s.fixedDeltaTime <= s.time + eps) FixedStep();
    // Fixed steps may have created objects, and these need their Start before Update.
    RunStarts();
    RunList(kUpdate, [](Component* c) { c->Update(); });
    uint64_t frame = s.frameCount;
    ProcessWaits(s.frameWaits, [frame](RoutinePromise* p) {
      // A wait begun in this frame ends in a later one at the earliest. A condition is therefore
      // first tested in the next frame, and once per frame after that.
      if (p->stamp >= frame) return false;
      return !p->untilFn || p->untilFn(p->untilCtx);
    });
    const double now = s.time, real = s.realTime;
    // The small allowance stops rounding in the summed time from delaying a wake-up by a whole
    // frame.
    ProcessWaits(s.gameWaits, [now](RoutinePromise* p) { return now + 1e-7 >= p->wake; });
    ProcessWaits(s.realWaits, [real](RoutinePromise* p) { return real + 1e-7 >= p->wake; });
    RunList(kLate, [](Component* c) { c->LateUpdate(); });
    // Destroyed objects keep their memory up to this point, so a pointer still held by a hook or
    // routine earlier in the frame does not dangle.
    FreeGraveyard();
    s.inFrame = false;
    // Called after inFrame is cleared, so Engine::InFrame() already answers false inside the hook.
    if (s.endOfFrameHook) s.endOfFrameHook();
  }
};

// ---- object table ----

namespace detail {
NodeSlot* g_nodeSlots = nullptr;
uint32_t g_nodeSlotCount = 0;
}  // namespace detail

std::string LogContextName(ObjId id) {
  ObjectNode* n = ResolveNode(id);
  return n ? n->name : std::string("destroyed object");
}

namespace internal {

ObjectNode* NewNode(std::string_view name, bool isAsset) {
  State& s = S();
  uint32_t index;
  // A reused slot had its generation raised when its former object was destroyed, so ids of that
  // object do not match the new one.
  if (!s.freeSlots.empty()) {
    index = s.freeSlots.back();
    s.freeSlots.pop_back();
  } else {
    index = static_cast<uint32_t>(s.slots.size());
    s.slots.emplace_back();
    detail::g_nodeSlots = s.slots.data();
    detail::g_nodeSlotCount = static_cast<uint32_t>(s.slots.size());
  }
  auto* n = new ObjectNode();
  n->id = ObjId{index, s.slots[index].gen};
  n->name = std::string(name);
  n->isAsset = isAsset;
  s.slots[index].node = n;
  return n;
}

Component* AttachComponent(ObjectNode* n, std::unique_ptr<Component> c) { return EngineCore::Attach(n, std::move(c)); }

void Activate(ObjectNode* root) { EngineCore::ActivateFrom(root); }
void ActivateAll(const std::vector<ObjectNode*>& roots) { EngineCore::ActivateMany(roots.data(), roots.size()); }
void DestroyNode(ObjectNode* n) { EngineCore::Destroy(n); }

void ForEachNode(const std::function<void(ObjectNode*)>& fn) {
  State& s = S();
  // Visits in slot order, which stops being creation order once slots are reused. The size is read
  // again each round, so `fn` may create objects.
  for (size_t i = 1; i < s.slots.size(); ++i) {
    ObjectNode* n = s.slots[i].node;
    if (n && !n->destroyed) fn(n);
  }
}

// The reset hooks run first, while the objects still exist. Only roots are destroyed directly,
// since children go with them, and templates are left for DestroyAssets.
void DestroySceneObjects() {
  RunSceneResetHooks();
  State& s = S();
  for (size_t i = 1; i < s.slots.size(); ++i) {
    ObjectNode* n = s.slots[i].node;
    if (n && !n->destroyed && !n->isAsset && !n->parent) EngineCore::Destroy(n);
  }
  // The queue holds raw pointers to components that the next line frees.
  s.pendingStart.clear();
  EngineCore::FreeGraveyard();
}

void DestroyAssets() {
  State& s = S();
  for (size_t i = 1; i < s.slots.size(); ++i) {
    ObjectNode* n = s.slots[i].node;
    if (n && !n->destroyed && n->isAsset && !n->parent) EngineCore::Destroy(n);
  }
  EngineCore::FreeGraveyard();
}

void RunSceneResetHooks() {
  for (auto& h : S().sceneResetHooks) h();
}

// Null means that the node is not part of the copied tree.
ObjectNode* RemapTable::Map(ObjectNode* from) const {
  for (auto& [a, b] : nodes)
    if (a == from) return b;
  return nullptr;
}

namespace {
// Redirects references that point inside the copied tree to their copies. References to objects
// outside it stay as they are.
class RemapVisitor final : public NullFieldVisitor {
 public:
  explicit RemapVisitor(const RemapTable& t) : t_(t) {}
  void Object(const char*, ObjId& id) override {
    if (ObjectNode* to = t_.Map(ResolveNode(id))) id = to->id;
  }
  void ComponentRef(const char*, Component*& ptr, ObjId& id, const ComponentType&) override {
    ObjectNode* from = ResolveNode(id);
    ObjectNode* to = t_.Map(from);
    if (!to || !ptr) return;
    // Components are matched by position: a pointer to the source's second component becomes one
    // to the copy's second.
    for (size_t k = 0; k < from->components.size() && k < to->components.size(); ++k) {
      if (from->components[k].get() == ptr) {
        ptr = to->components[k].get();
        id = to->id;
        return;
      }
    }
  }

 private:
  const RemapTable& t_;
};

// Copies nodes and components but leaves references aimed at the source tree. Children are linked
// directly instead of through SetParent, so nothing is activated and local transforms stay as
// copied.
ObjectNode* CopyNodes(ObjectNode* src, bool asAsset, RemapTable& table) {
  ObjectNode* dst = NewNode(src->name, asAsset);
  table.nodes.emplace_back(src, dst);
  dst->tag = src->tag;
  dst->layer = src->layer;
  dst->activeSelf = src->activeSelf;
  dst->localPosition = src->localPosition;
  dst->localRotation = src->localRotation;
  dst->localScale = src->localScale;
  for (auto& c : src->components) {
    std::unique_ptr<Component> copy = c->Clone();
    if (copy) AttachComponent(dst, std::move(copy));
  }
  for (ObjectNode* ch : src->children) {
    ObjectNode* cc = CopyNodes(ch, asAsset, table);
    cc->parent = dst;
    dst->children.push_back(cc);
  }
  return dst;
}
}  // namespace

void RemapReferences(Component& c, const RemapTable& table) {
  RemapVisitor v(table);
  c.DescribeFields(v);
}

ObjectNode* CopyHierarchy(ObjectNode* src, bool asAsset) {
  RemapTable table;
  ObjectNode* root = CopyNodes(src, asAsset, table);
  // References are redirected only after the whole tree is copied, because a component may refer
  // to a node that comes later in the walk.
  for (auto& [from, to] : table.nodes)
    for (auto& c : to->components) RemapReferences(*c, table);
  return root;
}

}  // namespace internal

// ---- transforms ----

void ObjectNode::MarkDirty() {
  if (!worldDirty) {
    worldDirty = true;
    // The flag keeps the node in the physics queue once, however often it moves before the next
    // sync.
    if (colliderCount > 0 && !physicsQueued) {
      physicsQueued = true;
      extern void QueuePhysicsSync(ObjectNode*);
      QueuePhysicsSync(this);
    }
  }
  // A dirty child is taken to have dirty descendants already, which cuts the walk short.
  for (ObjectNode* c : children)
    if (!c->worldDirty) c->MarkDirty();
}

void ObjectNode::UpdateWorld() {
  if (parent) {
    const Vec3& pp = parent->WorldPosition();
    const Quat& pr = parent->WorldRotation();
    const Vec3& ps = parent->WorldScale();
    // With an unrotated parent at (10, 0, 0) and scale 2, a local position of (1, 0, 0) lands at
    // (12, 0, 0). Scale is applied before rotation.
    worldPosition_ = pp + pr * Vec3::Scale(ps, localPosition);
    worldRotation_ = pr * localRotation;
    worldScale_ = Vec3::Scale(ps, localScale);
  } else {
    worldPosition_ = localPosition;
    worldRotation_ = localRotation;
    worldScale_ = localScale;
  }
  worldDirty = false;
}

// ---- SceneObject ----

namespace {
const std::string kEmpty;
const std::string kUntagged = "Untagged";
}  // namespace

SceneObject SceneObject::Of(const Component* c) { return c ? c->gameObject() : SceneObject(); }

SceneObject SceneObject::Create(std::string_view name, SceneObject parent) {
  ObjectNode* n = internal::NewNode(name, false);
  SceneObject obj(n->id);
  // Under an active parent this already activates the node, and the Activate below then finds
  // nothing to do.
  if (parent) obj.SetParent(parent, false);
  internal::Activate(n);
  return obj;
}

// The view points into the node's own string, so it must not be kept across a rename or the
// freeing of the object. A destroyed object gives an empty view.
std::string_view SceneObject::name() const {
  ObjectNode* n = node();
  return n ? std::string_view(n->name) : std::string_view();
}
void SceneObject::SetName(std::string_view nm) {
  if (ObjectNode* n = node()) n->name = std::string(nm);
}
const std::string& SceneObject::tag() const {
  ObjectNode* n = node();
  return n ? n->tag : kUntagged;
}
void SceneObject::SetTag(std::string_view t) {
  if (ObjectNode* n = node()) n->tag = std::string(t);
}
int SceneObject::layer() const {
  ObjectNode* n = node();
  return n ? n->layer : 0;
}
extern void PhysicsLayerChanged(ObjectNode*);
void SceneObject::SetLayer(int l) {
  ObjectNode* n = node();
  // Layers run from 0 to 31; other values are ignored, as is a layer the object already has.
  if (!n || l < 0 || l > 31 || n->layer == l) return;
  n->layer = l;
  if (n->colliderCount) PhysicsLayerChanged(n);
}
void SceneObject::SetLayerRecursively(int l) {
  SetLayer(l);
  for (int i = 0; i < childCount(); ++i) GetChild(i).SetLayerRecursively(l);
}
bool SceneObject::activeSelf() const {
  ObjectNode* n = node();
  return n && n->activeSelf;
}
bool SceneObject::activeInHierarchy() const {
  ObjectNode* n = node();
  return n && n->activeInHierarchy;
}
void SceneObject::SetActive(bool active) {
  if (ObjectNode* n = node()) EngineCore::SetActive(n, active);
}
bool SceneObject::IsAsset() const {
  ObjectNode* n = node();
  return n && n->isAsset;
}

Vec3 SceneObject::position() const {
  ObjectNode* n = node();
  return n ? n->WorldPosition() : Vec3{};
}
void SceneObject::SetPosition(Vec3 p) {
  ObjectNode* n = node();
  if (!n) return;
  // `p` is a world position and is turned into the parent's local space, since only local values
  // are stored.
  n->localPosition = n->parent ? SceneObject(n->parent->id).InverseTransformPoint(p) : p;
  n->MarkDirty();
}
Quat SceneObject::rotation() const {
  ObjectNode* n = node();
  return n ? n->WorldRotation() : Quat{};
}
void SceneObject::SetRotation(Quat q) {
  ObjectNode* n = node();
  if (!n) return;
  // World rotation is parent times local, so the local part is the parent's inverse times `q`.
  // Normalising keeps rounding from building up.
  n->localRotation = n->parent ? (n->parent->WorldRotation().Inverse() * q).Normalized() : q;
  n->MarkDirty();
}
Vec3 SceneObject::localPosition() const {
  ObjectNode* n = node();
  return n ? n->localPosition : Vec3{};
}
void SceneObject::SetLocalPosition(Vec3 p) {
  if (ObjectNode* n = node()) {
    n->localPosition = p;
    n->MarkDirty();
  }
}
Quat SceneObject::localRotation() const {
  ObjectNode* n = node();
  return n ? n->localRotation : Quat{};
}
void SceneObject::SetLocalRotation(Quat q) {
  if (ObjectNode* n = node()) {
    n->localRotation = q;
    n->MarkDirty();
  }
}
Vec3 SceneObject::localScale() const {
  ObjectNode* n = node();
  return n ? n->localScale : Vec3::One();
}
void SceneObject::SetLocalScale(Vec3 s) {
  if (ObjectNode* n = node()) {
    n->localScale = s;
    n->MarkDirty();
  }
}
Vec3 SceneObject::lossyScale() const {
  ObjectNode* n = node();
  return n ? n->WorldScale() : Vec3::One();
}
void SceneObject::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}
void SceneObject::Rotate(Vec3 axis, float degrees, bool worldSpace) {
  ObjectNode* n = node();
  if (!n) return;
  Quat r = Quat::AngleAxis(degrees, axis);
  // Multiplying on the left turns about a world axis, on the right about the object's own axis.
  if (worldSpace)
    SetRotation((r * rotation()).Normalized());
  else
    SetLocalRotation((n->localRotation * r).Normalized());
}
void SceneObject::LookAt(Vec3 p, Vec3 up) {
  Vec3 d = p - position();
  // A target within about a millionth of a unit gives no usable direction, so the rotation is
  // kept.
  if (d.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quat::LookRotation(d, up));
}
Vec3 SceneObject::TransformPoint(Vec3 local) const {
  ObjectNode* n = node();
  if (!n) return local;
  if (local.x == 0 && local.y == 0 && local.z == 0) return n->WorldPosition();
  return n->WorldPosition() + n->WorldRotation() * Vec3::Scale(n->WorldScale(), local);
}
Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
  ObjectNode* n = node();
  if (!n) return world;
  Vec3 d = n->WorldRotation().Inverse() * (world - n->WorldPosition());
  Vec3 s = n->WorldScale();
  // An axis scaled to zero cannot be undone and yields 0 instead of an infinite value. With scale
  // (2, 1, 0), an unrotated offset of (4, 3, 5) becomes (2, 3, 0).
  auto inv = [](float v) { return std::fabs(v) < 1e-12f ? 0.0f : 1.0f / v; };
  return {d.x * inv(s.x), d.y * inv(s.y), d.z * inv(s.z)};
}

SceneObject SceneObject::parent() const {
  ObjectNode* n = node();
  return (n && n->parent) ? SceneObject(n->parent->id) : SceneObject();
}
void SceneObject::SetParent(SceneObject parentObj, bool worldPositionStays) {
  ObjectNode* n = node();
  if (!n) return;
  ObjectNode* p = parentObj.node();
  if (p == n->parent) return;
  for (ObjectNode* a = p; a; a = a->parent)
    if (a == n) return;  // would make a cycle
  // Read before the links change, since afterwards the world values would come from the new
  // parent.
  Vec3 wp = n->WorldPosition();
  Quat wr = n->WorldRotation();
  if (n->parent) {
    auto& ch = n->parent->children;
    ch.erase(std::remove(ch.begin(), ch.end(), n), ch.end());
  }
  n->parent = p;
  if (p) p->children.push_back(n);
  // Position and rotation are kept in world terms, but localScale is not adjusted, so the world
  // size may change. Without the flag the local values stay and the object moves along.
  if (worldPositionStays) {
    n->localPosition = p ? SceneObject(p->id).InverseTransformPoint(wp) : wp;
    n->localRotation = p ? (p->WorldRotation().Inverse() * wr).Normalized() : wr;
  }
  n->worldDirty = false;  // force MarkDirty to propagate
  n->MarkDirty();
  if (n->isAsset) return;
  // Moving under an inactive parent switches the object off, and moving out from under one
  // switches it on, without touching activeSelf.
  bool shouldBeActive = n->activeSelf && (!p || p->activeInHierarchy);
  if (shouldBeActive && !n->activeInHierarchy)
    EngineCore::ActivateFrom(n);
  else if (!shouldBeActive && n->activeInHierarchy)
    EngineCore::DeactivateFrom(n);
}
int SceneObject::childCount() const {
  ObjectNode* n = node();
  return n ? static_cast<int>(n->children.size()) : 0;
}
SceneObject SceneObject::GetChild(int i) const {
  ObjectNode* n = node();
  if (!n || i < 0 || i >= static_cast<int>(n->children.size())) return {};
  return SceneObject(n->children[i]->id);
}
SceneObject SceneObject::Find(std::string_view path) const {
  ObjectNode* n = node();
  // "Body/Gun" takes the first direct child named Body, then its first child named Gun. Inactive
  // children count, an empty path gives the object itself, and a missing part gives an empty
  // handle.
  while (n && !path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    ObjectNode* next = nullptr;
    for (ObjectNode* c : n->children)
      if (c->name == part) {
        next = c;
        break;
      }
    n = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return n ? SceneObject(n->id) : SceneObject();
}
SceneObject SceneObject::root() const {
  ObjectNode* n = node();
  if (!n) return {};
  while (n->parent) n = n->parent;
  return SceneObject(n->id);
}
// An object counts as a child of itself.
bool SceneObject::IsChildOf(SceneObject ancestor) const {
  ObjectNode* a = ancestor.node();
  for (ObjectNode* n = node(); n; n = n->parent)
    if (n == a) return true;
  return false;
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> c) {
  ObjectNode* n = node();
  if (!n || !c) return nullptr;
  Component* added = internal::AttachComponent(n, std::move(c));
  // On an active object Awake and OnEnable have run by the time this returns, while Start waits
  // for the next RunStarts. On an inactive object nothing runs yet.
  if (n->activeInHierarchy) EngineCore::EnableComponent(added);
  return added;
}
Component* SceneObject::GetComponent(const ComponentType& type) const {
  ObjectNode* n = node();
  if (!n) return nullptr;
  for (auto& c : n->components)
    if (c->Type().IsA(type)) return c.get();
  return nullptr;
}
const std::vector<std::unique_ptr<Component>>* SceneObject::Components() const {
  ObjectNode* n = node();
  return n ? &n->components : nullptr;
}

// ---- component ----

void Component::SetEnabled(bool e) { EngineCore::SetEnabled(this, e); }
RoutineId Component::StartRoutine(Routine&& r) { return EngineCore::Start(this, std::move(r)); }
void Component::StopRoutine(RoutineId id) { EngineCore::Stop(this, id); }
void Component::StopAllRoutines() {
  // Ends the routines of the whole object, including those started by its other components.
  if (node_) EngineCore::CancelRoutines(node_);
}

// ---- registry ----

namespace {
// Built on first use, so types may register during static initialisation, whatever order the
// sources are initialised in.
std::vector<const ComponentType*>& Registry() {
  static auto* r = new std::vector<const ComponentType*>();
  return *r;
}
}  // namespace

bool ComponentRegistry::Add(const ComponentType& type) {
  for (auto* t : Registry())
    if (t == &type) return true;
  Registry().push_back(&type);
  return true;
}
const ComponentType* ComponentRegistry::Find(std::string_view name) {
  for (auto* t : Registry())
    if (name == t->name) return t;
  return nullptr;
}
std::vector<const ComponentType*> ComponentRegistry::All() { return Registry(); }

// ---- object lifetime ----

SceneObject Instantiate(SceneObject tmpl, Vec3 pos, Quat rot, SceneObject parent) {
  ObjectNode* src = tmpl.node();
  if (!src) {
    Log::Warning("Instantiate: the template is empty");
    return {};
  }
  ObjectNode* root = internal::CopyHierarchy(src, false);
  SceneObject obj(root->id);
  // The parent is linked by hand, and position and rotation, both in world terms, are set before
  // Activate, so Awake already sees the object in its final place.
  if (parent) {
    root->parent = parent.node();
    root->parent->children.push_back(root);
  }
  obj.SetPosition(pos);
  obj.SetRotation(rot);
  internal::Activate(root);
  return obj;
}

SceneObject Instantiate(SceneObject tmpl) {
  ObjectNode* src = tmpl.node();
  // Passes the empty template on so that the warning is logged in one place.
  if (!src) return Instantiate(tmpl, {}, {});
  return Instantiate(tmpl, src->localPosition, src->localRotation);
}

void Destroy(SceneObject obj) { internal::DestroyNode(obj.node()); }

namespace {
// Delayed destruction runs as a routine on a small helper object.
class DelayedDestroyer final : public Component {
  ORV_COMPONENT(DelayedDestroyer, Component)
  Routine Run(SceneObject target, float delay) {
    co_await Seconds(delay);
    Destroy(target);
    // This destroys the object whose routine is running. Cancel only flags the frame, and Resume
    // destroys it when the routine stops.
    Destroy(gameObject());
  }
};
}  // namespace

void Destroy(SceneObject obj, float delaySeconds) {
  if (delaySeconds <= 0) return Destroy(obj);
  if (!obj) return;
  // A helper object of its own carries the wait, so the delay still runs out if the target is
  // deactivated. A target destroyed earlier is harmless, as its handle no longer resolves.
  SceneObject helper = SceneObject::Create("DelayedDestroy");
  auto* d = helper.AddComponent<DelayedDestroyer>();
  d->StartRoutine(d->Run(obj, delaySeconds));
}

void FindComponents(const ComponentType& type, std::vector<Component*>& out, bool includeInactive) {
  out.clear();
  internal::ForEachNode([&](ObjectNode* n) {
    if (n->isAsset) return;
    if (!includeInactive && !n->activeInHierarchy) return;
    for (auto& c : n->components)
      if (c->Type().IsA(type)) out.push_back(c.get());
  });
}

SceneObject FindObject(std::string_view name) {
  SceneObject found;
  internal::ForEachNode([&](ObjectNode* n) {
    // The first match in slot order wins; with several objects of one name, that need not be the
    // oldest.
    if (!found && !n->isAsset && n->activeInHierarchy && n->name == name) found = SceneObject(n->id);
  });
  return found;
}

// ---- routines: awaiters ----

namespace detail {
RoutinePromise& PromiseOf(co::coroutine_handle<> h) {
  return co::coroutine_handle<RoutinePromise>::from_address(h.address()).promise();
}
void SuspendFrame(RoutinePromise& p) {
  p.stamp = S().frameCount;
  // Plain frame waits and conditional ones share a list, so a condition left over from an earlier
  // wait must be cleared.
  p.untilFn = nullptr;
  EngineCore::Suspend(p, WaitKind::Frame);
}
void SuspendFixed(RoutinePromise& p) {
  p.stamp = S().fixedCount;
  EngineCore::Suspend(p, WaitKind::FixedStep);
}
void SuspendGameTime(RoutinePromise& p, float seconds) {
  State& s = S();
  if (seconds <= 0) return SuspendFrame(p);
  // In a fixed step the wait counts from fixed time, which may lag behind game time: 0.5 seconds
  // from a step at 1.00 ends at 1.50. A wait of 0 or less becomes a wait for the next frame.
  p.wake = (s.inFixed ? s.fixedTime : s.time) + seconds;
  EngineCore::Suspend(p, WaitKind::GameTime);
}
void SuspendRealTime(RoutinePromise& p, float seconds) {
  State& s = S();
  if (seconds <= 0) return SuspendFrame(p);
  p.wake = s.realTime + seconds;
  EngineCore::Suspend(p, WaitKind::RealTime);
}
void SuspendUntil(RoutinePromise& p, bool (*fn)(void*), void* ctx) {
  p.stamp = S().frameCount;
  p.untilFn = fn;
  // `ctx` is used again in later frames, so it must stay valid for as long as the routine waits.
  p.untilCtx = ctx;
  EngineCore::Suspend(p, WaitKind::Frame);
}
bool RoutineRunning(RoutineId id) {
  State& s = S();
  uint32_t index = static_cast<uint32_t>(id.value & 0xffffffffu);
  uint32_t gen = static_cast<uint32_t>(id.value >> 32);
  // The generation must match as well, since the slot may by now hold a different routine.
  return index && index < s.routineSlots.size() && s.routineSlots[index].first &&
         s.routineSlots[index].second == gen;
}
}  // namespace detail

void RoutinePromise::unhandled_exception() {
  try {
    // Rethrown only to learn its type. The error is logged and ends this routine alone, so the
    // frame loop and the other routines carry on.
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("Routine ended by an error: ") + e.what(), owner ? owner->id : ObjId{});
  } catch (...) {
    Log::Error("Routine ended by an unknown error", owner ? owner->id : ObjId{});
  }
}

void* RoutinePromise::operator new(std::size_t n) {
  // Sizes round up to steps of 64 bytes: a frame of 100 bytes is class 2 and takes 128. Class 31,
  // 1984 bytes, is the largest that is pooled.
  size_t cls = (n + kFrameClass - 1) / kFrameClass;
  if (cls < kFrameClasses && g_freeFrames[cls]) {
    FreeFrame* f = g_freeFrames[cls];
    g_freeFrames[cls] = f->next;
    return f;
  }
  // The full class size is allocated, so the block can later serve any frame of its class.
  if (cls < kFrameClasses) return ::operator new(cls * kFrameClass);
  return ::operator new(n);
}

void RoutinePromise::operator delete(void* p, std::size_t n) {
  // The size must lead to the same class as in operator new, or a block would be handed out for
  // frames larger than itself.
  size_t cls = (n + kFrameClass - 1) / kFrameClass;
  if (cls < kFrameClasses) {
    auto* f = static_cast<FreeFrame*>(p);
    f->next = g_freeFrames[cls];
    g_freeFrames[cls] = f;
    return;
  }
  ::operator delete(p);
}

// ---- time ----

float Time::time() { return static_cast<float>(S().inFixed ? S().fixedTime : S().time); }
// Inside a fixed step the clock is that step's own time, so several steps in one frame each see a
// different time.
double Time::timeAsDouble() { return S().inFixed ? S().fixedTime : S().time; }
float Time::deltaTime() { return S().inFixed ? S().fixedDeltaTime : S().deltaTime; }
float Time::fixedDeltaTime() { return S().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float dt) {
  if (dt > 0) S().fixedDeltaTime = dt;
}
float Time::timeScale() { return S().timeScale; }
// At 0 game time stands still, and with it fixed steps and game-time waits, while real-time waits
// go on.
void Time::SetTimeScale(float scale) { S().timeScale = scale < 0 ? 0 : scale; }
float Time::realtimeSinceStartup() { return static_cast<float>(S().realTime); }
float Time::unscaledDeltaTime() { return S().unscaledDeltaTime; }
uint64_t Time::frameCount() { return S().frameCount; }
uint64_t Time::fixedStepCount() { return S().fixedCount; }
bool Time::inFixedStep() { return S().inFixed; }

// ---- engine ----

void Engine::Frame(float realDt) { EngineCore::Frame(realDt); }

// Objects go first, while the clocks still hold their values, and the registered resets run last
// on an empty scene. Slot generations are kept, so old ids do not match new objects. The installed
// hooks stay too.
void Engine::Reset() {
  internal::DestroySceneObjects();
  internal::DestroyAssets();
  State& s = S();
  s.time = s.fixedTime = s.realTime = 0;
  s.deltaTime = s.unscaledDeltaTime = 0;
  s.fixedDeltaTime = 0.02f;
  s.timeScale = 1;
  s.frameCount = s.fixedCount = 0;
  s.pendingStart.clear();
  for (auto& [what, reset] : s.runResets) reset();
}

bool Engine::AddRunReset(const char* what, void (*reset)()) {
  // Only the pointer `what` is stored, so the text must outlive the engine; a string literal does.
  if (reset) S().runResets.emplace_back(what, reset);
  return true;
}

// Frees at once, so the caller must not hold pointers to destroyed objects or their components.
void Engine::CollectDestroyed() { EngineCore::FreeGraveyard(); }
void Engine::SetFixedStepHook(std::function<void()> hook) { S().fixedHook = std::move(hook); }
void Engine::SetEndOfFrameHook(std::function<void()> hook) { S().endOfFrameHook = std::move(hook); }
bool Engine::InFrame() { return S().inFrame; }
void Engine::AddSceneResetHook(std::function<void()> hook) { S().sceneResetHooks.push_back(std::move(hook)); }

// Templates are counted along with scene objects.
size_t Engine::LiveObjectCount() {
  size_t n = 0;
  internal::ForEachNode([&](ObjectNode*) { ++n; });
  return n;
}

size_t Engine::WaitingRoutineCount() {
  State& s = S();
  size_t n = 0;
  for (WaitList* w : {&s.frameWaits, &s.fixedWaits, &s.gameWaits, &s.realWaits})
    for (RoutinePromise* p : w->items)
      if (p) ++n;
  return n;
}

}  // namespace plat
