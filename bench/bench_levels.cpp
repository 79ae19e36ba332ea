// Heap allocations in real play: whole games of the demo levels with the best bot, counted by
// a global operator new while the game steps (the bot's own work between frames is not
// counted). "steady" leaves out the frames in which the scene gained objects it never had
// before (towers built, pools growing).
// ORVAN_ALLOC_TRACE=N prints the call stacks of the first N steady-play allocations.
#include <benchmark/benchmark.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/bot.h"
#include "app/sim.h"
#include "backends/headless/headless.h"
#include "bench/bench_common.h"
#include "core/game_control.h"
#include "core/orvan.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"

namespace {
long g_counted = 0;
bool g_armed = false;
// Stacks of this frame's allocations, printed once the frame turns out to be steady play.
struct Stack {
  void* frames[24];
  int depth;
  size_t bytes;
};
Stack g_stacks[64];
int g_stackCount = 0, g_traceLeft = 0;
// Counts (and keeps the stacks of) the allocations made while the game steps.
void Seen(std::size_t n) {
  if (!g_armed) return;
  ++g_counted;
  if (g_stackCount < g_traceLeft && g_stackCount < 64) {
    Stack& st = g_stacks[g_stackCount++];
    st.bytes = n;
    g_armed = false;  // backtrace may allocate the first time
    st.depth = backtrace(st.frames, 24);
    g_armed = true;
  }
}

}  // namespace

using namespace orvan;

namespace {

const char* const kLevels[] = {"Orvan_Demo_FixedPath", "Orvan_Demo_Maze", "Orvan_Demo_Maze_Loop", "Orvan_Demo_Maze_Terrain"};

void BM_LevelAllocations(benchmark::State& state) {
  const char* level = kLevels[state.range(0)];
  const uint64_t seed = static_cast<uint64_t>(state.range(1));
  if (const char* t = std::getenv("ORVAN_ALLOC_TRACE")) g_traceLeft = std::atoi(t);
  bench::onAllocation = Seen;
  double steps = 0, steadySteps = 0, allocs = 0, steadyAllocs = 0, frames = 0;
  for (auto _ : state) {
    Log::SetQuiet(true);
    Random::Seed(seed);
    HeadlessBackend backend(1.0f / 60.0f);
    if (!app::LoadLevel(level, stderr)) {
      state.SkipWithError("level did not load");
      return;
    }
    std::unique_ptr<app::Bot> bot = app::MakeBot("auto", seed);
    backend.Frame();
    app::HeadlessBotInput botInput(backend);
    bot->Begin(botInput);
    size_t highWater = Engine::LiveObjectCount();
    while (!GameControl::IsGameOver() && Time::timeAsDouble() < 3600 && frames < 1e6) {
      bot->Frame();
      const long before = g_counted;
      const uint64_t stepsBefore = Time::fixedStepCount();
      g_armed = true;
      g_stackCount = 0;
      backend.Frame();
      g_armed = false;
      const double n = static_cast<double>(g_counted - before);
      const double s = static_cast<double>(Time::fixedStepCount() - stepsBefore);
      allocs += n;
      steps += s;
      ++frames;
      const size_t live = Engine::LiveObjectCount();
      if (live > highWater) {
        highWater = live;
      } else {
        for (int i = 0; i < g_stackCount; ++i) {
          std::fprintf(stderr, "---- allocation of %zu bytes\n", g_stacks[i].bytes);
          backtrace_symbols_fd(g_stacks[i].frames, g_stacks[i].depth, 2);
        }
        g_traceLeft -= g_stackCount;
        steadyAllocs += n;
        steadySteps += s;
      }
    }
    bot.reset();
    Orvan::ClearAllHandlers();
    Engine::Reset();
  }
  state.counters["fixed_steps"] = steps / static_cast<double>(state.iterations());
  state.counters["allocs_per_step"] = allocs / std::max(1.0, steps);
  state.counters["steady_allocs_per_step"] = steadyAllocs / std::max(1.0, steadySteps);
  state.counters["steady_allocs"] = steadyAllocs / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_LevelAllocations)->ArgsProduct({{0, 1, 2, 3}, {1, 2, 3}})->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
