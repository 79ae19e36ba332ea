// Heap allocations in real play: whole games of the demo levels with the best bot, counted by
// a global operator new while the game steps (the bot's own work between frames is not
// counted). "steady" leaves out the frames in which the scene gained objects it never had
// before (towers built, pools growing); "temporary" counts the steady-play allocations released
// within the same frame, the ones that are not storage kept for later (a list that outgrows its
// room twice in one frame releases the first new block too: that one counts as kept).
// ORVAN_ALLOC_TRACE=N prints the call stacks of the first N steady-play allocations, each marked
// "temporary" or "kept".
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
#include "platform/prefs.h"
#include "platform/random.h"

namespace {
long g_counted = 0;
bool g_armed = false;
// This frame's allocations: the block, whether it was released before the frame ended (a
// temporary: a list built and dropped, a copy) and, for the first ones, the call stack, printed
// once the frame turns out to be steady play.
struct Made {
  void* block;
  size_t bytes;
  bool released;
  int stack;  // index into g_stacks, or -1
};
constexpr int kMadeMax = 4096;
Made g_made[kMadeMax];
int g_madeCount = 0;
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
  int stack = -1;
  if (g_stackCount < g_traceLeft && g_stackCount < 64) {
    Stack& st = g_stacks[g_stackCount];
    stack = g_stackCount++;
    st.bytes = n;
    g_armed = false;  // backtrace may allocate the first time
    st.depth = backtrace(st.frames, 24);
    g_armed = true;
  }
  if (g_madeCount < kMadeMax) g_made[g_madeCount] = {nullptr, n, false, stack};
}
// The allocation just made, until something is released: a block of this frame released right
// after a larger one was made is a list moving to more room (growth), not a temporary.
int g_lastMade = -1;
void Allocated(void* p) {
  if (!g_armed || g_madeCount >= kMadeMax) return;
  g_lastMade = g_madeCount;
  g_made[g_madeCount++].block = p;
}
void Released(void* p) {
  if (!g_armed) return;
  const int last = g_lastMade;
  g_lastMade = -1;
  for (int i = g_madeCount - 1; i >= 0; --i)
    if (g_made[i].block == p && !g_made[i].released) {
      const bool moved = last >= 0 && last != i && g_made[last].bytes > g_made[i].bytes;
      g_made[i].released = !moved;
      if (moved) g_made[i].block = nullptr;
      return;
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
  bench::onAllocated = Allocated;
  bench::onFree = Released;
  double steps = 0, steadySteps = 0, allocs = 0, steadyAllocs = 0, steadyTemporary = 0, frames = 0;
  for (auto _ : state) {
    // As `orvan sim` plays: a store in memory (perks and progress from earlier games here or
    // on this machine would change the game) and no frame records.
    Log::SetQuiet(true);
    Preferences::UseMemory();
    Random::Seed(seed);
    HeadlessBackend backend(1.0f / 60.0f);
    backend.SetRecording(false);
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
      g_madeCount = 0;
      g_lastMade = -1;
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
        for (int i = 0; i < g_madeCount; ++i) {
          if (g_made[i].released) ++steadyTemporary;
          if (g_made[i].stack < 0) continue;
          const Stack& st = g_stacks[g_made[i].stack];
          std::fprintf(stderr, "---- %s allocation of %zu bytes\n", g_made[i].released ? "temporary" : "kept", st.bytes);
          backtrace_symbols_fd(st.frames, st.depth, 2);
        }
        g_traceLeft -= g_stackCount;
        steadyAllocs += n;
        steadySteps += s;
      }
    }
    g_madeCount = 0;
    bot.reset();
    Orvan::ClearAllHandlers();
    Engine::Reset();
  }
  state.counters["fixed_steps"] = steps / static_cast<double>(state.iterations());
  state.counters["allocs_per_step"] = allocs / std::max(1.0, steps);
  state.counters["steady_allocs_per_step"] = steadyAllocs / std::max(1.0, steadySteps);
  state.counters["steady_allocs"] = steadyAllocs / static_cast<double>(state.iterations());
  // Of those, the ones released before their frame ended: lists and copies made and dropped
  // within a step. The rest stay (a pool's free list, a list's capacity reaching a new high).
  state.counters["steady_temporary_per_step"] = steadyTemporary / std::max(1.0, steadySteps);
  state.counters["steady_temporary"] = steadyTemporary / static_cast<double>(state.iterations());
  bench::onAllocation = nullptr;
  bench::onAllocated = nullptr;
  bench::onFree = nullptr;
}

}  // namespace

BENCHMARK(BM_LevelAllocations)->ArgsProduct({{0, 1, 2, 3}, {1, 2, 3}})->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
