// Cost of the block check that runs every frame while a player drags a tower: one cell of a
// 64 x 64 platform (g = 1, side links only) crossed by two paths, west-east and south-north.
// The checked cell lies on both routes, so both are searched again with it closed.
#include <benchmark/benchmark.h>

#include "core/orvan.h"
#include "core/resource_manager.h"
#include "paths/build_manager.h"
#include "paths/node_generator.h"
#include "paths/path_finder.h"
#include "paths/platform_td.h"
#include "platform/colliders.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"

using namespace orvan;

namespace {

struct Level {
  PlatformTD* platform = nullptr;

  // walls: every fourth column gets a wall with one gap, so the routes wind (a built maze).
  explicit Level(bool maze) {
    Engine::Reset();
    Resources::Clear();
    Log::SetQuiet(true);
    SceneManager::LoadSceneFromString("Bench", "{\"objects\":[]}");
    SceneObject m = SceneObject::Create("Managers");
    m.AddComponent<NodeGenerator>();
    m.AddComponent<PathFinder>();
    BuildManager* bm = m.AddComponent<BuildManager>();
    bm->gridSize = 1;
    SceneObject p = SceneObject::Create("Platform");
    p.SetLayer(Orvan::GetLayerPlatform());
    p.SetLocalScale({64, 1, 64});
    p.AddComponent<BoxCollider>();
    platform = p.AddComponent<PlatformTD>();
    auto wp = [](Vec3 at) {
      SceneObject o = SceneObject::Create("WP");
      o.SetPosition(at);
      return o;
    };
    platform->AddSubPath(nullptr, 1, wp({-34, 0.5f, 0.5f}), wp({34, 0.5f, 0.5f}));
    platform->AddSubPath(nullptr, 1, wp({0.5f, 0.5f, -34}), wp({0.5f, 0.5f, 34}));
    bm->Init();
    if (maze) {
      NodeGraph& g = *platform->GetNodeGraph();
      for (int c = 4; c < 64; c += 8)
        for (int r = 0; r < 64; ++r)
          if (r != ((c / 8) % 2 ? 2 : 61) && c != 32) g[r * 64 + c].walkable = false;
      for (int i = 0; i < platform->subPathList.Count(); ++i)
        platform->GetSubPath(i)->SearchNewPath(&g);
      for (int i = 0; i < 10; ++i) Engine::Frame(1.0f / 60);
    }
  }
  ~Level() {
    Engine::Reset();
    Log::SetQuiet(false);
  }
};

void BM_BlockCheckOneCell(benchmark::State& state) {
  Level level(state.range(0) != 0);
  // The cell where the two routes cross.
  Vec3 cell{0.5f, 0, 0.5f};
  int searched = 0;
  for (auto _ : state) {
    bool blocked = level.platform->CheckForBlock(cell);
    benchmark::DoNotOptimize(blocked);
  }
  for (const auto& sp : level.platform->subPathList) searched += sp->altPath.empty() ? 0 : 1;
  state.counters["routes_searched"] = searched;
}
BENCHMARK(BM_BlockCheckOneCell)->Arg(0)->Arg(1)->ArgName("maze")->Unit(benchmark::kMicrosecond);

// A cell far from both routes: no search at all, only the nearest-node look-up and the route scan.
void BM_BlockCheckOffRoute(benchmark::State& state) {
  Level level(false);
  Vec3 cell{-20.5f, 0, 20.5f};
  for (auto _ : state) benchmark::DoNotOptimize(level.platform->CheckForBlock(cell));
}
BENCHMARK(BM_BlockCheckOffRoute)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
