// Frame cost of the engine layer: many idle components and many routines waiting on fixed
// steps, and heap allocations during frames in which nothing is created or destroyed.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/engine.h"
#include "platform/routine.h"
#include "platform/scene_object.h"

namespace {
std::atomic<long> g_allocs{0};
}  // namespace

namespace {
// Out of line, so the compiler never pairs an inlined malloc with a free it cannot see through.
[[gnu::noinline]] void* Take(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void Give(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t n) { return Take(n); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }

using namespace plat;

namespace {

class Idle : public Component {
  ORV_COMPONENT(Idle, Component)
  int ticks = 0;
  void Update() override { ++ticks; }
  void FixedUpdate() override { ++ticks; }
};

class Stepper : public Component {
  ORV_COMPONENT(Stepper, Component)
  int steps = 0;
  Routine Run() {
    while (true) {
      co_await NextFixedStep();
      ++steps;
    }
  }
};

void BM_Frame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine::Reset();
  Time::SetFixedDeltaTime(0.015f);
  for (int i = 0; i < n; ++i) {
    SceneObject o = SceneObject::Create("idle");
    o.AddComponent<Idle>();
    auto* s = o.AddComponent<Stepper>();
    s->StartRoutine(s->Run());
  }
  for (int i = 0; i < 10; ++i) Engine::Frame(1.0f / 60.0f);  // first frames and warm-up
  long allocsBefore = g_allocs.load();
  long frames = 0;
  for (auto _ : state) {
    Engine::Frame(1.0f / 60.0f);
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(g_allocs.load() - allocsBefore) / static_cast<double>(frames);
  state.counters["fixed_steps_per_frame"] = static_cast<double>(Time::fixedStepCount()) / static_cast<double>(Time::frameCount());
  Engine::Reset();
}
BENCHMARK(BM_Frame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
