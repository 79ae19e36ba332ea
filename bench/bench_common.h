// Shared by the benchmark programs: a heap allocation counter (a global operator new, so a
// program includes this header from one source file only) and a turret that scans and fires.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/orvan.h"
#include "units/shoot_object.h"
#include "units/unit.h"

namespace bench {
inline std::atomic<long> allocations{0};    // every operator new since the program started
inline void (*onAllocation)(std::size_t) = nullptr;  // called on each one while set
inline void (*onAllocated)(void*) = nullptr;        // then with the block, while set
inline void (*onFree)(void*) = nullptr;             // called on each release while set

// A turret on `o` (inactive, placed, with its collider) firing `shot` at the nearest creep in
// range 10 once a second; activates it and starts its scan and turret routines.
inline orvan::Unit* AddTurret(plat::SceneObject o, orvan::ShootObject* shot) {
  using namespace orvan;
  Unit* u = o.AddComponent<Unit>();
  UnitStat s;
  s.hit = 1;
  s.range = 10;
  s.cooldown = 1;
  s.shootObject = shot;
  u->stats = {s};
  u->targetPriority = Unit::_TargetPriority::Nearest;
  u->maskTarget = LayerSet::Of(Orvan::GetLayerCreep()) | LayerSet::Of(Orvan::GetLayerCreepF());
  o.SetActive(true);
  u->StartRoutine(u->ScanForTargetRoutine());
  u->StartRoutine(u->TurretRoutine());
  return u;
}
}  // namespace bench

namespace bench {
// Out of line, so the compiler never pairs an inlined malloc with a free it cannot see through.
[[gnu::noinline]] inline void* Take(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (onAllocation) onAllocation(n);
  if (void* p = std::malloc(n ? n : 1)) {
    if (onAllocated) onAllocated(p);
    return p;
  }
  throw std::bad_alloc();
}
[[gnu::noinline]] inline void Give(void* p) noexcept {
  if (p && onFree) onFree(p);
  std::free(p);
}
}  // namespace bench

void* operator new(std::size_t n) { return bench::Take(n); }
void* operator new[](std::size_t n) { return bench::Take(n); }
void operator delete(void* p) noexcept { bench::Give(p); }
void operator delete[](void* p) noexcept { bench::Give(p); }
void operator delete(void* p, std::size_t) noexcept { bench::Give(p); }
void operator delete[](void* p, std::size_t) noexcept { bench::Give(p); }
