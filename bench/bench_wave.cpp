// A big wave on one core: creeps walking a long road (with turns) while turrets along it scan
// and fire at them, one fixed step per frame. Reports the time per step, the cost per creep
// and the heap allocations per step (counted by a global operator new).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/bench_common.h"
#include "core/orvan.h"
#include "paths/path_td.h"
#include "platform/colliders.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "support/object_pool.h"
#include "units/shoot_object.h"
#include "units/unit.h"
#include "units/unit_creep.h"

using namespace orvan;

namespace {

constexpr float kStep = 0.015f;

// A road of 60 straight legs of 40 units, turning left and right, with a turret every few
// units on both sides; creeps spread along its first half so none reaches the end.
void BuildWave(int creeps, int towers) {
  Log::SetQuiet(true);
  Engine::Reset();
  Resources::Clear();
  Random::Seed(11);
  Time::SetFixedDeltaTime(kStep);
  SceneObject po = SceneObject::Create("Path");
  PathTD* path = po.AddComponent<PathTD>();
  path->createPathLine = false;
  constexpr int kLegs = 60;
  constexpr float kLeg = 40.0f;
  std::vector<Vec3> corners;
  for (int i = 0; i <= kLegs; ++i) {
    // Axis-aligned legs along x, with a diagonal step sideways every third leg.
    Vec3 p(static_cast<float>(i) * kLeg, 0, (i % 3 == 2) ? 12.0f : 0.0f);
    corners.push_back(p);
    SceneObject wp = SceneObject::Create("WP");
    wp.SetPosition(p);
    path->wpList.push_back(wp);
  }
  path->Init();

  Resources::Provide("Bench/Shot", R"({"name":"Shot","components":[{"type":"ShootObject","shootType":"Projectile","speed":12,"maxShootRange":10}]})");
  ShootObject* shot = Resources::Load<ShootObject>("Bench/Shot");
  Resources::Provide("Creeps/Bench", R"({"name":"Bench","components":[{"type":"UnitCreep","moveSpeed":3,"defaultHP":1e9},
    {"type":"SphereCollider","radius":0.3}]})");
  SceneObject tmpl = Resources::Load("Creeps/Bench");
  ObjectPoolManager::New(tmpl, creeps);
  for (int i = 0; i < creeps; ++i) {
    int section = 1 + i % (kLegs / 2);
    Vec3 from = corners[static_cast<size_t>(section - 1)], to = corners[static_cast<size_t>(section)];
    float f = static_cast<float>(i / (kLegs / 2)) / static_cast<float>(std::max(1, creeps / (kLegs / 2)));
    Vec3 at = from + (to - from) * f;
    SceneObject o = ObjectPoolManager::Spawn(tmpl, at, Quat::Identity(), -1);
    UnitCreep* c = o.GetComponent<UnitCreep>();
    c->Init(path, i, 0, nullptr);
    c->HP = c->defaultHP = 1e9f;
    c->waypointID = section;
    c->SetSubPath(path->GetWPSectionPoints(section));
  }
  // Turrets along the first half of the road, alternating sides, 4 units off it.
  float roadLength = kLeg * kLegs / 2;
  for (int i = 0; i < towers; ++i) {
    float x = roadLength * (static_cast<float>(i) + 0.5f) / static_cast<float>(towers);
    SceneObject o = SceneObject::Create("tower");
    o.SetActive(false);
    o.SetPosition({x, 0, (i % 2) ? 4.0f : -4.0f});
    o.SetLayer(Orvan::GetLayerTower());
    o.AddComponent<SphereCollider>()->radius = 0.5f;
    bench::AddTurret(o, shot);
  }
  Engine::Frame(kStep);
}

void BM_WaveStep(benchmark::State& state) {
  int creeps = static_cast<int>(state.range(0)), towers = static_cast<int>(state.range(1));
  BuildWave(creeps, towers);
  // Settle: every turret has scanned and fired, every creep has changed section at least once.
  for (int i = 0; i < 900; ++i) Engine::Frame(kStep);
  uint64_t stepsBefore = Time::fixedStepCount();
  long allocBefore = bench::allocations.load();
  for (auto _ : state) Engine::Frame(kStep);
  long allocs = bench::allocations.load() - allocBefore;
  double steps = static_cast<double>(Time::fixedStepCount() - stepsBefore);
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / std::max(1.0, steps);
  state.counters["per_creep"] = benchmark::Counter(static_cast<double>(creeps),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["objects"] = static_cast<double>(Engine::LiveObjectCount());
  Engine::Reset();
  Resources::Clear();
}

}  // namespace

// 1,000 / 100, 10,000 / 1,000 and 20,000 / 2,000 creeps / turrets.
BENCHMARK(BM_WaveStep)->Args({1000, 100})->Args({10000, 1000})->Args({20000, 2000})->Unit(benchmark::kMillisecond)->Iterations(300);

BENCHMARK_MAIN();
