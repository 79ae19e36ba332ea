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

void* operator new(std::size_t n) {
  bench::allocations.fetch_add(1, std::memory_order_relaxed);
  if (bench::onAllocation) bench::onAllocation(n);
  if (void* p = std::malloc(n ? n : 1)) {
    if (bench::onAllocated) bench::onAllocated(p);
    return p;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  if (p && bench::onFree) bench::onFree(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
