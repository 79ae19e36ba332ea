// Engine-layer internals shared by the platform's own source files (not for game code): the
// clocks, the object table, the component lifecycle and the calls between scene objects,
// routines, the frame loop and the physics world.
//
//   scene_object.cpp  objects, hierarchy, transforms, components and their lifecycle, step lists
//   routine.cpp       routines, their waits and their frame pool
//   frame_loop.cpp    the clocks, Time, and Engine (one frame, reset)
//   colliders.cpp     the physics world behind the colliders
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/routine.h"
#include "platform/scene_object.h"

namespace plat::internal {

// ---- clocks (frame_loop.cpp) ----

struct Clock {
  double time = 0, fixedTime = 0, realTime = 0;
  float deltaTime = 0, unscaledDeltaTime = 0, fixedDeltaTime = 0.02f, timeScale = 1;
  uint64_t frameCount = 0, fixedCount = 0;
  bool inFixed = false;
  bool inFrame = false;
  // Game time as routines and components see it: the fixed-step clock inside a fixed step.
  double Now() const { return inFixed ? fixedTime : time; }
};
Clock& TheClock();

// ---- a list walked every frame (step lists, routine waits) ----

// Entries that leave while the list is being walked leave a hole; holes are closed when nobody
// walks the list. Each entry keeps its own position (`posOf(entry)`), so leaving is O(1).
template <class T>
struct HoleyList {
  std::vector<T*> items;
  int walking = 0;
  bool holes = false;

  int32_t Add(T* item) {
    items.push_back(item);
    return static_cast<int32_t>(items.size() - 1);
  }
  void Leave(int32_t pos) {
    items[static_cast<size_t>(pos)] = nullptr;
    holes = true;
  }
  // Closes the holes in order; `setPos(entry, newPos)` tells each entry where it now is.
  template <class SetPos>
  void Compact(SetPos setPos) {
    if (!holes || walking) return;
    size_t j = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      T* e = items[i];
      if (!e) continue;
      setPos(e, static_cast<int32_t>(j));
      items[j++] = e;
    }
    items.resize(j);
    holes = false;
  }
  // Visits the entries present when the walk starts (those added during it wait for the next).
  template <class Fn>
  void Walk(Fn fn) {
    ++walking;
    size_t n = items.size();
    for (size_t i = 0; i < n && i < items.size(); ++i)
      if (T* e = items[i]) fn(e, i);
    --walking;
  }
};

// ---- object table and lifecycle (scene_object.cpp) ----

// Makes a new node in the object table (inactive in hierarchy, no parent).
ObjectNode* NewNode(std::string_view name, bool isAsset);
// Adds a component to a node without running any lifecycle step.
Component* AttachComponent(ObjectNode* n, std::unique_ptr<Component> c);
// Runs creation and activation steps for a hierarchy that has just been built: every node
// that is active in hierarchy gets its components' creation steps, then their activation steps.
void Activate(ObjectNode* root);
// The same for several hierarchies at once (a whole scene): creation steps of all, then activation.
void ActivateAll(const std::vector<ObjectNode*>& roots);
// Copies a hierarchy without running lifecycle steps; references inside it are remapped.
ObjectNode* CopyHierarchy(ObjectNode* src, bool asAsset);
void DestroyNode(ObjectNode* n);
// Every live node, in table order.
void ForEachNode(const std::function<void(ObjectNode*)>& fn);
// Destroys every scene object (not templates) at once, as a scene change does.
void DestroySceneObjects();
void DestroyAssets();
void RunSceneResetHooks();
void AddSceneResetHook(std::function<void()> hook);
// Frees the objects destroyed so far (their slots can be handed out again).
void FreeGraveyard();
// First-frame steps of components that became active since the last call.
void RunFirstFrames();
// One pass over a step list.
enum class Step { Update, FixedUpdate, LateUpdate };
void RunSteps(Step step);
// Forgets components waiting for their first frame (a reset).
void DropPendingFirstFrames();
// How many objects and templates the table holds (a reset leaves none).
size_t LiveNodeCount();

// Remapping of references inside a copied hierarchy.
struct RemapTable {
  std::vector<std::pair<ObjectNode*, ObjectNode*>> nodes;
  ObjectNode* Map(ObjectNode* from) const;
};
void RemapReferences(Component& c, const RemapTable& table);

// ---- routines (routine.cpp) ----

RoutineId StartRoutine(Component* c, Routine&& r);
void StopRoutine(Component* c, RoutineId id);
// Ends every routine owned by this object (deactivation, destruction).
void CancelRoutines(ObjectNode* n);
// Resumes the routines whose wait is over: after a fixed step, or after the per-frame steps.
void ResumeFixedStepWaits();
void ResumeFrameWaits();
size_t WaitingRoutineCount();
size_t LiveRoutineCount();

// ---- physics world (colliders.cpp), called by the transform and layer code ----

// An object with colliders moved: its shapes are brought up to date before the next query.
void QueuePhysicsSync(ObjectNode* n);
// An object with colliders changed layer.
void PhysicsLayerChanged(ObjectNode* n);

}  // namespace plat::internal
