// Cost of one ability blow that reaches 2,000 creeps: the area query and the damage, stun, slow
// and damage over time handed to each, as the ability manager resolves it in one fixed step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "core/orvan.h"
#include "paths/path_td.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "progression/ability_manager.h"
#include "support/object_pool.h"
#include "units/unit_creep.h"

using namespace orvan;

namespace {

constexpr float kStep = 0.015f;

struct Crowd {
  AbilityManager* manager = nullptr;
  Ability ability;
  std::vector<Unit*> hostile, friendly;

  explicit Crowd(int creeps) {
    Log::SetQuiet(true);
    Engine::Reset();
    Resources::Clear();
    Random::Seed(7);
    Time::SetFixedDeltaTime(kStep);
    SceneObject po = SceneObject::Create("Path");
    PathTD* path = po.AddComponent<PathTD>();
    path->createPathLine = false;
    for (int i = 0; i < 2; ++i) {
      SceneObject wp = SceneObject::Create("WP");
      wp.SetPosition(Vec3(static_cast<float>(i) * 50.0f, 0, 0));
      path->wpList.push_back(wp);
    }
    path->Init();
    Resources::Provide("Creeps/Bench", R"({"name":"Bench","layer":31,"components":[
      {"type":"UnitCreep","moveSpeed":0,"defaultHP":1000000000},{"type":"SphereCollider","radius":0.3}]})");
    SceneObject tmpl = Resources::Load("Creeps/Bench");
    ObjectPoolManager::New(tmpl, creeps);
    // A disc of radius 20, evenly filled (sunflower pattern).
    for (int i = 0; i < creeps; ++i) {
      float r = 20.0f * std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(creeps));
      float a = static_cast<float>(i) * 2.39996f;
      SceneObject o = ObjectPoolManager::Spawn(tmpl, Vec3(r * std::cos(a), 0, r * std::sin(a)), Quat::Identity(), -1);
      UnitCreep* c = o.GetComponent<UnitCreep>();
      c->Init(path, i, 0, nullptr);
      c->gameObject().SetPosition(Vec3(r * std::cos(a), 0, r * std::sin(a)));
    }
    SceneObject mo = SceneObject::Create("Abilities");
    manager = mo.AddComponent<AbilityManager>();
    manager->Init();
    // Effects shorter than a step, so each round's slows and damage over time are gone by the next.
    ability.aoeRadius = 21;
    ability.effect.damageMin = 1;
    ability.effect.damageMax = 2;
    ability.effect.stunChance = 1;
    ability.effect.duration = 0.01f;
    ability.effect.slow = Slow(0.5f, 0);
    ability.effect.dot = Dot(0, 0.005f, 1);
    ability = ability.Clone();
    Engine::Frame(kStep);
  }
  ~Crowd() { Engine::Reset(); }
};

void BM_AbilityAreaBlow(benchmark::State& state) {
  Crowd crowd(static_cast<int>(state.range(0)));
  size_t reached = 0;
  for (auto _ : state) {
    crowd.manager->CollectTargets(crowd.ability, Vec3(0, 0, 0), crowd.hostile, crowd.friendly);
    AbilityManager::ApplyEffectTo(crowd.ability.GetActiveEffect(), crowd.hostile, crowd.friendly);
    reached = crowd.hostile.size();
    state.PauseTiming();
    Engine::Frame(kStep);  // the stuns, slows and damage over time of this round run out
    Engine::Frame(kStep);
    state.ResumeTiming();
  }
  state.counters["creeps_reached"] = static_cast<double>(reached);
}
BENCHMARK(BM_AbilityAreaBlow)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
