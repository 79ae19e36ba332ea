// Physics world costs at the scale of a busy level: 10,000 small moving colliders over a
// 200 x 200 area. Goals: moving all of them once and 1,000 range queries of radius 10 each
// under 1 ms (each on its own), and no heap allocation once the world has settled.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "platform/physics.h"

// Counts every global allocation, so a benchmark can report allocations per iteration.
static size_t g_allocs = 0;

// GCC pairs these free() calls with the operator new it sees inlined and warns; they do match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  ++g_allocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocs;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace plat;

constexpr int kColliders = 10000;
constexpr float kArea = 200.0f;
constexpr int kCreepLayer = 31, kFlyingLayer = 30;

struct Scene {
  PhysicsWorld world;
  std::vector<ColliderId> ids;
  std::vector<Vec3> pos;
  std::vector<Vec3> steps;  // small per-step moves, reused in a rolling order
  size_t offset = 0;

  Scene() {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> u(0.0f, kArea), s(-0.15f, 0.15f);
    world.Reserve(kColliders);
    for (int i = 0; i < kColliders; ++i) {
      Vec3 p{u(rng), 0.5f, u(rng)};
      pos.push_back(p);
      ids.push_back(world.AddSphere(static_cast<uint64_t>(i), i % 2 ? kFlyingLayer : kCreepLayer, p, 0.5f));
    }
    for (int i = 0; i < 65536; ++i) steps.push_back({s(rng), 0.0f, s(rng)});
    for (int i = 0; i < 200; ++i) MoveAll();  // settle: every bucket has reached its working size
    std::vector<ColliderId> out;
    world.OverlapSphere({100, 0.5f, 100}, 10.0f, LayerSet::All(), out);  // the first query builds the grid
  }

  void MoveAll() {
    for (size_t i = 0; i < ids.size(); ++i) {
      Vec3& p = pos[i];
      p += steps[(offset + i) & 65535];
      if (p.x < 0 || p.x > kArea) p.x = std::clamp(p.x, 0.0f, kArea);
      if (p.z < 0 || p.z > kArea) p.z = std::clamp(p.z, 0.0f, kArea);
      world.SetSphere(ids[i], p, 0.5f);
    }
    offset += 7919;
  }
};

std::vector<Vec3> QueryPoints(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, kArea);
  std::vector<Vec3> v;
  for (int i = 0; i < n; ++i) v.push_back({u(rng), 0.5f, u(rng)});
  return v;
}

void BM_MoveAll(benchmark::State& state) {
  Scene scene;
  size_t before = g_allocs;
  for (auto _ : state) {
    scene.MoveAll();
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(g_allocs - before), benchmark::Counter::kAvgIterations);
  state.counters["colliders"] = kColliders;
}
BENCHMARK(BM_MoveAll)->Unit(benchmark::kMillisecond);

// 1,000 tower range queries of radius 10 on the ground-creep layer (half the colliders).
void BM_Overlap1000(benchmark::State& state) {
  Scene scene;
  auto centres = QueryPoints(1000, 99);
  std::vector<ColliderId> out;
  out.reserve(1024);
  size_t found = 0;
  LayerSet mask = LayerSet::Of(kCreepLayer);
  size_t before = g_allocs;
  for (auto _ : state) {
    for (const Vec3& c : centres) {
      scene.world.OverlapSphere(c, 10.0f, mask, out);
      found += out.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(g_allocs - before), benchmark::Counter::kAvgIterations);
  state.counters["hits_per_query"] =
      benchmark::Counter(static_cast<double>(found) / 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Overlap1000)->Unit(benchmark::kMillisecond);

// A frame's worth of both: every collider moves, then 1,000 queries.
void BM_MoveThenOverlap1000(benchmark::State& state) {
  Scene scene;
  auto centres = QueryPoints(1000, 5);
  std::vector<ColliderId> out;
  out.reserve(1024);
  LayerSet mask = LayerSet::Of(kCreepLayer) | LayerSet::Of(kFlyingLayer);
  size_t before = g_allocs;
  for (auto _ : state) {
    scene.MoveAll();
    for (const Vec3& c : centres) scene.world.OverlapSphere(c, 10.0f, mask, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(g_allocs - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MoveThenOverlap1000)->Unit(benchmark::kMillisecond);

// Game code that moves a few colliders between queries (each unit moves, then looks for
// targets): 1,000 times, 10 colliders move and one query runs.
void BM_InterleavedMoveAndOverlap1000(benchmark::State& state) {
  Scene scene;
  auto centres = QueryPoints(1000, 11);
  std::vector<ColliderId> out;
  out.reserve(1024);
  LayerSet mask = LayerSet::Of(kCreepLayer);
  size_t next = 0;
  size_t before = g_allocs;
  for (auto _ : state) {
    for (const Vec3& c : centres) {
      for (int k = 0; k < 10; ++k, next = (next + 1) % kColliders) {
        Vec3& p = scene.pos[next];
        p += scene.steps[(scene.offset + next) & 65535];
        p.x = std::clamp(p.x, 0.0f, kArea);
        p.z = std::clamp(p.z, 0.0f, kArea);
        scene.world.SetSphere(scene.ids[next], p, 0.5f);
      }
      scene.world.OverlapSphere(c, 10.0f, mask, out);
    }
    scene.offset += 7919;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(g_allocs - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_InterleavedMoveAndOverlap1000)->Unit(benchmark::kMillisecond);

// 1,000 rays of length 60 across the field, and as many sphere casts of radius 0.3 (shots).
void BM_Raycast1000(benchmark::State& state) {
  Scene scene;
  auto origins = QueryPoints(1000, 17);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<Vec3> dirs;
  for (int i = 0; i < 1000; ++i) dirs.push_back({u(rng), -0.02f, u(rng)});
  bool sphere = state.range(0) != 0;
  size_t hits = 0;
  size_t before = g_allocs;
  for (auto _ : state) {
    RayHit hit;
    for (int i = 0; i < 1000; ++i)
      hits += sphere ? scene.world.SphereCast(origins[i], 0.3f, dirs[i], 60.0f, LayerSet::All(), &hit)
                     : scene.world.Raycast(origins[i], dirs[i], 60.0f, LayerSet::All(), &hit);
    benchmark::DoNotOptimize(hit);
  }
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(g_allocs - before), benchmark::Counter::kAvgIterations);
  state.counters["hit_rate"] = benchmark::Counter(static_cast<double>(hits) / 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Raycast1000)->Arg(0)->Arg(1)->ArgNames({"sphere"})->Unit(benchmark::kMillisecond);

// Trigger contacts with 300 moving trigger spheres (shots, zones) among the colliders.
void BM_StepTriggers(benchmark::State& state) {
  Scene scene;
  for (int i = 0; i < 300; ++i) scene.world.SetTrigger(scene.ids[static_cast<size_t>(i) * 33], true);
  std::vector<TriggerEvent> events;
  events.reserve(4096);
  for (int i = 0; i < 50; ++i) {  // settle the contact lists
    scene.MoveAll();
    events.clear();
    scene.world.Step(events);
  }
  size_t before = g_allocs;
  for (auto _ : state) {
    scene.MoveAll();
    events.clear();
    scene.world.Step(events);
  }
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(g_allocs - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StepTriggers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
