// The renderer's frame gathering on the CPU (no GL): draw calls per frame with few and with
// many creeps on screen (instancing keeps them equal), and the time to prepare a frame of
// 10,000 creeps, 1,000 towers and their shots.
#include <benchmark/benchmark.h>

#include "backends/gl/frame_builder.h"
#include "platform/platform.h"

using namespace plat;

namespace {

void MakeWorld(int creeps, int towers) {
  Engine::Reset();
  SceneObject cam = SceneObject::Create("Main Camera");
  cam.SetTag("MainCamera");
  cam.AddComponent<Camera>()->farClipPlane = 1000;
  cam.SetPosition({0, 140, -120});
  cam.SetRotation(Quat::Euler({50, 0, 0}));
  const char* kinds[] = {"Models/Walker", "Models/Runner", "Models/Brute", "Models/Wasp"};
  for (int i = 0; i < creeps; ++i) {
    SceneObject o = SceneObject::Create("Creep");
    o.SetPosition({static_cast<float>(i % 100) - 50, 0, static_cast<float>(i / 100) - 50});
    o.AddComponent<MeshRenderer>()->mesh = kinds[i % 4];
  }
  for (int i = 0; i < towers; ++i) {
    SceneObject o = SceneObject::Create("Tower");
    o.SetPosition({static_cast<float>(i % 40) * 2.5f - 50, 0, static_cast<float>(i / 40) * 2.5f - 30});
    auto* r = o.AddComponent<MeshRenderer>();
    r->mesh = i % 2 ? "Models/Cannon" : "Models/Railgun";
    r->turretRotation = Quat::Euler({0, static_cast<float>(i * 7), 0});
    SceneObject shot = SceneObject::Create("Shot");
    shot.SetPosition(o.position() + Vec3{0, 1, 1});
    shot.AddComponent<MeshRenderer>()->mesh = "Models/ShotShell";
  }
  Engine::Frame(1.0f / 60.0f);
}

// Arguments: creeps, towers (each with a shot in flight).
void BM_PrepareFrame(benchmark::State& state) {
  MakeWorld(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  gl::FrameBuilder fb;
  for (auto _ : state) {
    fb.Build(1280, 720);
    benchmark::DoNotOptimize(fb.InstanceCount());
  }
  state.counters["draw_calls"] = fb.DrawCallCount();
  state.counters["instances"] = static_cast<double>(fb.InstanceCount());
}
BENCHMARK(BM_PrepareFrame)->Args({100, 0})->Args({10000, 0})->Args({10000, 1000})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
