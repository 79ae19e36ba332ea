// Cost of one fixed step of combat: turret units scanning ten times a second over creeps spread
// on a square, with their shots in flight.
#include <benchmark/benchmark.h>

#include "bench/bench_common.h"
#include "core/orvan.h"
#include "platform/colliders.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "support/object_pool.h"
#include "units/shoot_object.h"
#include "units/unit.h"

using namespace orvan;

namespace {

void Build(int towers, int creeps, float side) {
  Engine::Reset();
  Resources::Clear();
  Random::Seed(3);
  Time::SetFixedDeltaTime(0.015f);
  Resources::Provide("Bench/Shot", R"({"name":"Shot","components":[{"type":"ShootObject","shootType":"Projectile","speed":12,"maxShootRange":10}]})");
  ShootObject* shot = Resources::Load<ShootObject>("Bench/Shot");
  auto place = [&](int layer, float radius) {
    SceneObject o = SceneObject::Create("u");
    o.SetActive(false);
    o.SetPosition({Random::Range(0.0f, side), 0, Random::Range(0.0f, side)});
    o.SetLayer(layer);
    o.AddComponent<SphereCollider>()->radius = radius;
    return o;
  };
  for (int i = 0; i < creeps; ++i) {
    SceneObject o = place(Orvan::GetLayerCreep(), 0.3f);
    Unit* u = o.AddComponent<Unit>();
    u->isCreep = true;
    u->defaultHP = u->HP = 1e9f;
    o.SetActive(true);
  }
  for (int i = 0; i < towers; ++i) {
    SceneObject o = place(Orvan::GetLayerTower(), 0.5f);
    bench::AddTurret(o, shot);
  }
  // Settle into the steady state: every unit has scanned, fired and has shots in the air.
  for (int i = 0; i < 200; ++i) Engine::Frame(0.015f);
}

void BM_CombatStep(benchmark::State& state) {
  Log::SetQuiet(true);
  int towers = static_cast<int>(state.range(0));
  int creeps = static_cast<int>(state.range(1));
  float side = static_cast<float>(state.range(2));
  Build(towers, creeps, side);
  double flying = 0;
  for (auto _ : state) {
    Engine::Frame(0.015f);  // one frame = one fixed step
    if (ObjectPoolManager* pm = ObjectPoolManager::instance.get())
      for (const Pool& p : pm->poolList) flying += static_cast<double>(p.activeList.size());
  }
  state.counters["shots_in_flight"] = flying / static_cast<double>(state.iterations());
  state.counters["objects"] = static_cast<double>(Engine::LiveObjectCount());
  Engine::Reset();
  Resources::Clear();
}

}  // namespace

// 500 / 2,000 on 200 x 200; four times the units on the same area, and at the same density.
BENCHMARK(BM_CombatStep)->Args({500, 2000, 200})->Args({2000, 8000, 200})->Args({2000, 8000, 400})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
