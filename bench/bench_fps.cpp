// First-person firing at the fastest weapon (a shot every 0.05 s, the cooldown floor) over a
// field of 2,000 creeps: the cost of the shots' sphere casts per fixed step, and the whole step
// with and without the firing.
#include <benchmark/benchmark.h>

#include <string>

#include "backends/headless/headless.h"
#include "core/orvan.h"
#include "firstperson/fps_control.h"
#include "platform/colliders.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "units/shoot_object.h"
#include "units/unit.h"
#include "units/unit_tower.h"

using namespace orvan;

namespace {

constexpr float kStep = 0.015f;

struct Scene {
  HeadlessBackend backend{kStep};  // one frame = one fixed step
  UnitTower* tower = nullptr;
  ~Scene() {
    Engine::Reset();
    Resources::Clear();
  }
};

void Build(Scene& s, int creeps, float side) {
  Log::SetQuiet(true);
  Engine::Reset();
  Resources::Clear();
  Random::Seed(5);
  for (const char* db : {"TowerDB", "AbilityDB", "PerkDB", "CreepDB"})
    Resources::Provide(std::string("DB_Orvan/") + db, std::string("{\"name\":\"") + db + "\",\"components\":[{\"type\":\"" + db + "\"}]}");
  Resources::Provide("Bench/Bullet", R"({"name":"Bullet","layer":28,"components":[
    {"type":"ShootObject","shootType":"FPSProjectile","speed":70},{"type":"SphereCollider","radius":0.12}]})");
  Resources::Provide("Bench/Gun", R"({"name":"Gun","components":[{"type":"FPSWeapon","catalogID":0,"shootPoints":["#Muzzle"],
    "stats":[{"damageMin":1,"damageMax":2,"cooldown":0.05,"clipSize":100000,"shootObject":"Bench/Bullet"}]}],
    "children":[{"name":"Muzzle","id":"Muzzle","position":[0,0,0.8]}]})");
  Resources::Provide("DB_Orvan/FPSWeaponDB", R"({"name":"FPSWeaponDB","components":[{"type":"FPSWeaponDB","weaponList":["Bench/Gun"]}]})");
  SceneManager::LoadSceneFromString("Bench", R"({"objects":[
    {"name":"Main Camera","tag":"MainCamera","position":[0,40,0],"rotation":[60,0,0],"components":[{"type":"Camera"}]},
    {"name":"FPSControl","components":[{"type":"FPSControl","recoilMode":1,"readKeys":false,
      "cameraPivot":"#Pivot","camT":"#Cam","weaponPivot":"#Weapons"}],
     "children":[{"name":"Pivot","id":"Pivot","children":[{"name":"Cam","id":"Cam","components":[{"type":"Camera"}]},
                                                          {"name":"Weapons","id":"Weapons"}]}]},
    {"name":"GameControl","components":[{"type":"GameControl","timeStep":0.015}]}]})");
  for (int i = 0; i < creeps; ++i) {
    SceneObject o = SceneObject::Create("creep");
    o.SetActive(false);
    o.SetPosition({Random::Range(0.0f, side), 0.5f, Random::Range(0.0f, side)});
    o.SetLayer(Orvan::GetLayerCreep());
    o.AddComponent<SphereCollider>()->radius = 0.4f;
    Unit* u = o.AddComponent<Unit>();
    u->isCreep = true;
    u->defaultHP = u->HP = 1e9f;
    o.SetActive(true);
  }
  SceneObject t = SceneObject::Create("tower");
  t.SetActive(false);
  t.SetPosition({side / 2, 0, side / 2});
  t.AddComponent<SphereCollider>()->radius = 0.6f;
  s.tower = t.AddComponent<UnitTower>();
  s.tower->FPSWeaponID = 0;
  t.SetActive(true);
  s.backend.Frames(2);
  FPSControl::Show(s.tower);
  s.backend.Frames(80);  // the flight in
}

// One frame of holding the trigger while sweeping the view over the field, aimed a little down.
void FireAndTurn(Scene& s, int frame) {
  FPSControl* c = FPSControl::instance.get();
  c->cameraPivot.SetRotation(Quat::Euler(7, static_cast<float>(frame % 360) * 7.3f, 0));
  FPSControl::Fire();
  s.backend.Frame();
}

std::vector<ShootObject*> Flying() {
  std::vector<ShootObject*> out;
  for (ShootObject* so : FindObjectsOfType<ShootObject>())
    if (so->gameObject().activeInHierarchy()) out.push_back(so);
  return out;
}

// The shots' casts alone, as each projectile runs them in one fixed step, in the steady state
// of continuous fire.
void BM_FPSShotCastsPerStep(benchmark::State& state) {
  Scene s;
  Build(s, static_cast<int>(state.range(0)), 100);
  for (int i = 0; i < 400; ++i) FireAndTurn(s, i);
  std::vector<ShootObject*> shots = Flying();
  int hits = 0;
  for (auto _ : state) {
    for (ShootObject* so : shots) {
      SceneObject o = so->gameObject();
      RaycastHit h;
      float travel = so->speed * Time::fixedDeltaTime();
      hits += Physics::SphereCast(o.position(), so->hitRadius, o.forward(), h, travel, ~LayerSet::Of(Orvan::GetLayerShootObject()));
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["shots_in_flight"] = static_cast<double>(shots.size());
}

// A whole fixed step while firing: the casts, the moves, the contacts and the rest of the scene.
void BM_FPSFiringStep(benchmark::State& state) {
  Scene s;
  Build(s, static_cast<int>(state.range(0)), 100);
  int frame = 0;
  for (; frame < 400; ++frame) FireAndTurn(s, frame);
  for (auto _ : state) FireAndTurn(s, frame++);
  state.counters["shots_in_flight"] = static_cast<double>(Flying().size());
}

// The same step in first-person mode without firing: what the shots add is the difference.
void BM_FPSIdleStep(benchmark::State& state) {
  Scene s;
  Build(s, static_cast<int>(state.range(0)), 100);
  for (auto _ : state) s.backend.Frame();
}

}  // namespace

BENCHMARK(BM_FPSShotCastsPerStep)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FPSFiringStep)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FPSIdleStep)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
