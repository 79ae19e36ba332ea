// The stress level as the game plays it (assets/scenes/Orvan_Stress_Wave.json: tough creeps on
// four long lanes, 848 turrets pre-built along them): the cost of one fixed step once 1,000,
// 10,000 and 20,000 creeps are walking, models, shots and all, with nothing drawn (as the
// simulator runs it). One frame = one fixed step.
#include <benchmark/benchmark.h>

#include "backends/headless/headless.h"
#include "bench/bench_common.h"
#include "core/game_control.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "support/object_pool.h"
#include "units/unit_creep.h"
#include "waves/spawn_manager.h"

using namespace orvan;

namespace {

constexpr float kStep = 0.015f;

size_t CreepsAlive() {
  size_t n = 0;
  if (ObjectPoolManager* pm = ObjectPoolManager::instance.get())
    for (const Pool& p : pm->poolList)
      if (p.prefab.GetComponent<UnitCreep>()) n += p.activeList.size();
  return n;
}

void BM_StressLevelStep(benchmark::State& state) {
  const size_t creeps = static_cast<size_t>(state.range(0));
  Log::SetQuiet(true);
  Random::Seed(1);
  HeadlessBackend backend(kStep);
  backend.SetRecording(false);  // as the simulator runs: the game's cost, not a window's
  if (!SceneManager::LoadSceneNow("Orvan_Stress_Wave")) {
    state.SkipWithError("the stress level did not load");
    return;
  }
  backend.Frames(5);
  SpawnManager::Spawn();  // the wave a player would call
  while (CreepsAlive() < creeps && Time::time() < 600) backend.Frame();
  const long allocBefore = bench::allocations.load();
  for (auto _ : state) backend.Frame();
  state.counters["creeps"] = static_cast<double>(CreepsAlive());
  state.counters["per_creep"] = benchmark::Counter(static_cast<double>(creeps),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_step"] =
      static_cast<double>(bench::allocations.load() - allocBefore) / static_cast<double>(state.iterations());
  Engine::Reset();
  Resources::Clear();
}

}  // namespace

BENCHMARK(BM_StressLevelStep)->Arg(1000)->Arg(10000)->Arg(20000)->Iterations(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
