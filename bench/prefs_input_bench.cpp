// Cost of the preferences cache and of one frame of input.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"

using namespace plat;

namespace {

struct TempStore {
  TempStore() {
    char tmpl[] = "/tmp/orvan-prefs-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    Preferences::SetPath(dir + "/prefs.sqlite");
  }
  ~TempStore() {
    Preferences::SetPath("");
    std::filesystem::remove_all(dir);
  }
  std::string dir;
};

void BM_PrefsGetInt(benchmark::State& state) {
  TempStore store;
  for (int i = 0; i < 64; ++i) Preferences::SetInt("Orvan_UnlockedPerk_ID_" + std::to_string(i), i);
  const std::string key = "Orvan_UnlockedPerk_ID_17";
  for (auto _ : state) benchmark::DoNotOptimize(Preferences::GetInt(key, -1));
}
BENCHMARK(BM_PrefsGetInt);

// One write-through (its own transaction), alternating values so none is skipped.
void BM_PrefsSetInt(benchmark::State& state) {
  TempStore store;
  int v = 0;
  for (auto _ : state) Preferences::SetInt("Orvan_UnlockedPerkCount", ++v);
}
BENCHMARK(BM_PrefsSetInt)->Unit(benchmark::kMicrosecond);

// Saving a bought-perk list of 20 ids: count plus one key per id.
void BM_PrefsSavePerkList(benchmark::State& state) {
  TempStore store;
  int round = 0;
  for (auto _ : state) {
    ++round;
    Preferences::SetInt("Orvan_UnlockedPerkCount", 20 + round);
    for (int i = 0; i < 20; ++i) Preferences::SetInt("Orvan_UnlockedPerk_ID_" + std::to_string(i), i + round);
  }
}
BENCHMARK(BM_PrefsSavePerkList)->Unit(benchmark::kMicrosecond);

// A busy frame: two fingers, mouse, keys, the axes the camera reads.
void BM_InputFrame(benchmark::State& state) {
  InputState s;
  int f = 0;
  for (auto _ : state) {
    ++f;
    s.BeginFrame(1.0f / 60);
    if (f % 30 == 0) s.TouchDown(0, {100, 100});
    if (f % 30 == 15) s.TouchUp(0, {100, 100});
    s.TouchDown(1, {200, 200});
    s.TouchMove(1, {float(200 + f % 7), 200});
    s.MouseMove({float(f % 1280), 300});
    s.SetKey(Key::D, f % 2 == 0);
    benchmark::DoNotOptimize(s.GetAxis("Horizontal") + s.GetAxis("Mouse X") + s.GetAxis("Mouse ScrollWheel") +
                             float(s.touchCount()) + float(s.GetKeyDown(Key::Escape)));
  }
}
BENCHMARK(BM_InputFrame);

}  // namespace

int main(int argc, char** argv) {
  Log::SetQuiet(true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
