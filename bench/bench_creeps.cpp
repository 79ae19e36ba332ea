// Cost of creeps walking: 10,000 creeps on a 50-waypoint path, one fixed step per frame. Reports
// the time per step and the heap allocations per step (counted by a global operator new).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/bench_common.h"
#include "paths/path_td.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "support/object_pool.h"
#include "units/unit_creep.h"

extern "C" __attribute__((noinline)) void orvan_bench_alloc_seen() { asm volatile(""); }

using namespace orvan;

namespace {

constexpr float kStep = 0.015f;

struct CreepField {
  PathTD* path = nullptr;
  explicit CreepField(int creeps, bool flying) {
    Log::SetQuiet(true);
    Engine::Reset();
    Resources::Clear();
    Random::Seed(7);
    Time::SetFixedDeltaTime(kStep);
    SceneObject po = SceneObject::Create("Path");
    path = po.AddComponent<PathTD>();
    path->createPathLine = false;
    // A zig-zag of 50 waypoints, 10 units apart.
    for (int i = 0; i < 50; ++i) {
      SceneObject wp = SceneObject::Create("WP");
      wp.SetPosition(Vec3(static_cast<float>(i) * 10.0f, 0, (i % 2) ? 4.0f : 0.0f));
      path->wpList.push_back(wp);
    }
    path->Init();
    Resources::Provide("Creeps/Bench", std::string(R"({"name":"Bench","components":[{"type":"UnitCreep","moveSpeed":3,"flying":)") +
                                           (flying ? "true" : "false") + "}]}");
    SceneObject tmpl = Resources::Load("Creeps/Bench");
    ObjectPoolManager::New(tmpl, creeps);
    for (int i = 0; i < creeps; ++i) {
      // Spread over the path so that section changes happen all the time.
      int section = 1 + i % 48;
      Vec3 at = path->GetWPSectionPoints(section - 1).front();
      SceneObject o = ObjectPoolManager::Spawn(tmpl, at, Quat::Identity(), -1);
      UnitCreep* c = o.GetComponent<UnitCreep>();
      c->Init(path, i, 0, nullptr);
      c->waypointID = section;
      c->SetSubPath(path->GetWPSectionPoints(section));
    }
    Engine::Frame(kStep);  // first-frame steps out of the way
  }
  ~CreepField() { Engine::Reset(); }
};

void WalkSteps(benchmark::State& state, bool flying) {
  CreepField field(static_cast<int>(state.range(0)), flying);
  // Warm up: every creep changes section at least once so its point buffer has grown.
  for (int i = 0; i < 800; ++i) Engine::Frame(kStep);
  uint64_t stepsBefore = Time::fixedStepCount();
  long allocBefore = bench::allocations.load();
  bench::onAllocation = [](std::size_t) { orvan_bench_alloc_seen(); };
  for (auto _ : state) Engine::Frame(kStep);
  bench::onAllocation = nullptr;
  long allocs = bench::allocations.load() - allocBefore;
  double steps = static_cast<double>(Time::fixedStepCount() - stepsBefore);
  state.counters["fixed_steps_per_frame"] = steps / static_cast<double>(state.iterations());
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / std::max(1.0, steps);
  state.counters["allocs_total"] = static_cast<double>(allocs);
  state.counters["creeps"] = static_cast<double>(state.range(0));
}

void BM_CreepsWalk(benchmark::State& state) { WalkSteps(state, false); }
void BM_FlyingCreepsWalk(benchmark::State& state) { WalkSteps(state, true); }

BENCHMARK(BM_CreepsWalk)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_FlyingCreepsWalk)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(400);

}  // namespace

BENCHMARK_MAIN();
