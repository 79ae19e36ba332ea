// The capable bot: builds turrets where the creeps' routes pass most, uses its towers as maze
// walls on walkable platforms (the block check's precomputed detour tells it how much longer a
// route gets), upgrades the towers that see most of the route, keeps a resource tower or two
// early on, and calls the next wave early while the field is quiet.
#include "app/builder_bot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/bot_world.h"
#include "core/game_control.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "paths/build_manager.h"
#include "paths/node_graph.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"
#include "paths/sub_path.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace orvan::app {

namespace {

constexpr float kSampleStep = 0.75f;

float Length(const std::vector<Vec3>& p) {
  float d = 0;
  for (size_t i = 1; i < p.size(); ++i) d += Vec3::Distance(p[i - 1], p[i]);
  return d;
}
// Damage per second a stat level deals to one target (area towers count three).
float Dps(const UnitTower& t, int statLevel) {
  if (statLevel < 0 || statLevel >= static_cast<int>(t.stats.size())) return 0;
  const UnitStat& s = t.stats[static_cast<size_t>(statLevel)];
  float dmg = 0.5f * (s.damageMin + s.damageMax) * (1 + s.crit.chance * s.crit.dmgMultiplier);
  float dps = s.cooldown > 0 ? dmg / s.cooldown : 0;
  if (s.aoeRadius > 0 || t.type == UnitTower::_TowerType::AOE) dps *= 2.5f;
  if (s.slow.IsValid()) dps *= 1.3f;
  return dps;
}
float Range(const UnitTower& t, int statLevel) {
  if (statLevel < 0 || statLevel >= static_cast<int>(t.stats.size())) return 0;
  return t.stats[static_cast<size_t>(statLevel)].range;
}

}  // namespace

void BuilderBot::Begin(BotInput&) { lastLife_ = GameControl::GetPlayerLife(); }

void BuilderBot::SampleRoutes() {
  // The samples follow the routes alone: they are taken again only when a route has changed.
  RoutePoints(routesNow_);
  if (!sampled_ || !SameRoutes(routesNow_, routes_)) {
    routes_.swap(routesNow_);
    samples_.Assign(SamplesAlong(routes_, kSampleStep));
    sampled_ = resampled_ = true;
  }
  MeasureGuard();
}

float BuilderBot::Coverage(Vec3 at, float range) const {
  float n = 0;
  samples_.ForEachWithin(at, range, [&](size_t i) { n += 1.0f / (1.0f + guarded_[i] / 12.0f); });
  return n;
}

void BuilderBot::MeasureGuard() {
  towers_ = PlayerTowers();
  // The guard follows the samples and each fighting tower's place, damage and reach alone:
  // measured again only when one of them has changed.
  guardNow_.clear();
  for (UnitTower* t : towers_) {
    float dps = Dps(*t, t->currentActiveStat), r = Range(*t, t->currentActiveStat);
    if (dps <= 0) continue;
    guardNow_.push_back({t->gameObject().position(), dps, r});
  }
  if (!resampled_ && guardNow_.size() == guardBy_.size() &&
      (guardNow_.empty() || std::memcmp(guardNow_.data(), guardBy_.data(), guardNow_.size() * sizeof(Guard)) == 0))
    return;
  resampled_ = false;
  guardBy_.swap(guardNow_);
  guarded_.assign(samples_.Size(), 0.0f);
  for (const Guard& g : guardBy_) samples_.ForEachWithin(g.at, g.range, [&](size_t i) { guarded_[i] += g.dps; });
}

float BuilderBot::RouteGain(const BuildInfo& info) const {
  PlatformTD* pf = info.platform.get();
  if (!pf || !pf->IsWalkable()) return 0;
  NodeTD* node = pf->GetNearestNode(info.position);
  float gain = 0;
  for (auto& sp : pf->subPathList)
    if (sp->IsNodeInPath(node) && !sp->altPath.empty()) gain += std::max(0.0f, Length(sp->altPath) - Length(sp->path));
  return gain;
}

bool BuilderBot::TryBuild(int catalogID, bool wantMaze) {
  int index = TowerIndex(catalogID);
  UnitTower* sample = index >= 0 ? BuildManager::GetSampleTower(index) : nullptr;
  if (!sample || !Affordable(sample->GetCost(0))) return false;
  const UnitTower* tmpl = BuildManager::GetTowerList()[static_cast<size_t>(index)].get();
  float range = Range(*tmpl, 0);
  bool producer = tmpl->type == UnitTower::_TowerType::Resource;

  float best = -1e9f;
  BuildInfo bestInfo;
  bool found = false;
  for (const BuildCell& c : BuildCells()) {
    BuildInfo info = BuildManager::CheckBuildPoint(c.screen, catalogID);
    if (info.status != _TileStatus::Available) continue;
    float cover = Coverage(info.position, range);
    float gain = wantMaze ? RouteGain(info) / kSampleStep : 0;
    // Producers go where nothing else would be useful; fighters where the routes are.
    float score = producer ? -cover - 4 * gain : cover + 1.5f * gain;
    if (score > best) {
      best = score;
      bestInfo = info;
      found = true;
    }
  }
  if (!found || (!producer && best <= 0)) return false;
  // The tap that a player makes: check the point again, then build on it.
  Camera* cam = Camera::main();
  Vec3 screen = cam->WorldToScreenPoint(bestInfo.position + Vec3(0, 0.5f, 0));
  BuildInfo info = BuildManager::CheckBuildPoint(Vec3(screen.x, screen.y, 0), -1);
  if (info.status != _TileStatus::Available) info = bestInfo;
  return BuildManager::BuildTower(index, &info, -1).empty();
}

bool BuilderBot::TryUpgrade() {
  UnitTower* best = nullptr;
  int bestID = 0;
  float bestScore = 0;
  for (UnitTower* t : towers_) {
    if (t->IsInConstruction() || t->ReadyToBeUpgrade() == 0) continue;
    if (t->type != UnitTower::_TowerType::Turret && t->type != UnitTower::_TowerType::AOE) continue;
    int options = t->ReadyToBeUpgrade();
    bool nextStat = t->currentActiveStat + 1 < static_cast<int>(t->stats.size());
    for (int id = 0; id < (nextStat ? 1 : options); ++id) {
      RscValues cost = t->GetCost(id);
      if (!Affordable(cost)) continue;
      float gainDps, range;
      if (nextStat) {
        gainDps = Dps(*t, t->currentActiveStat + 1) - Dps(*t, t->currentActiveStat);
        range = Range(*t, t->currentActiveStat + 1);
      } else {
        const UnitTower* next = t->nextLevelTowerList[static_cast<size_t>(id)].get();
        if (!next) continue;
        gainDps = Dps(*next, 0) - Dps(*t, t->currentActiveStat);
        range = Range(*next, 0);
      }
      float score = gainDps * Coverage(t->gameObject().position(), range) / std::max(1, cost[0]);
      if (score > bestScore) {
        bestScore = score;
        best = t;
        bestID = id;
      }
    }
  }
  return best && best->Upgrade(bestID).empty();
}

void BuilderBot::CallWaves() {
  SpawnManager* sm = SpawnManager::instance.get();
  if (!sm || GameControl::IsGameOver()) return;
  int life = GameControl::GetPlayerLife();
  if (life < lastLife_) quietSince_ = Time::timeAsDouble();
  lastLife_ = life;
  if (sm->currentWaveID < 0) {
    // A moment to place the first towers before the first wave.
    if (Time::timeAsDouble() > 2.0) SpawnManager::Spawn();
    return;
  }
  if (sm->spawnMode == SpawnManager::_SpawnMode::Round) {
    // Granted once the wave in play is cleared; first spend what there is to spend.
    if (idle_) SpawnManager::Spawn();
    return;
  }
  // Early call: the previous wave is out, few creeps are left, and no life went for a while.
  if (sm->allowSkip && !sm->spawning && SpawnManager::GetActiveUnitCount() <= 2 &&
      Time::timeAsDouble() - quietSince_ > 20.0 && Time::timeAsDouble() - lastCall_ > 8.0) {
    lastCall_ = Time::timeAsDouble();
    SpawnManager::Spawn();
  }
}

void BuilderBot::Frame() {
  if (GameControl::IsGameOver() || !BuildManager::GetInstance()) return;
  CallWaves();
  double now = Time::timeAsDouble();
  if (now < nextThink_) return;
  nextThink_ = now + 0.5;
  SampleRoutes();
  bool started = GameControl::IsGameStarted();
  int wave = SpawnManager::GetCurrentWaveID();
  int producers = 0, fighters = 0;
  for (UnitTower* t : towers_) {
    if (t->type == UnitTower::_TowerType::Resource) ++producers;
    else if (t->type == UnitTower::_TowerType::Turret || t->type == UnitTower::_TowerType::AOE) ++fighters;
  }
  // A few actions per think while money lasts; fighters first, then the economy, then upgrades.
  for (int step = 0; step < 4; ++step) {
    bool acted = false;
    if (fighters < 2) {
      acted = TryBuild(kCannon, true);
    } else if (started && producers < 2 && fighters >= 4 && wave <= 3) {
      acted = TryBuild(kMint, false);
      if (acted) ++producers;
    } else if (fighters % 3 == 2 && TryBuild(kTesla, true)) {
      acted = true;
    } else {
      // Upgrading pays when few cells are left or a tower sees much of the route.
      acted = (fighters >= 6 && TryUpgrade()) || TryBuild(kCannon, true) || TryUpgrade();
    }
    idle_ = !acted;
    if (!acted) break;
    ++fighters;
    SampleRoutes();
  }
}

}  // namespace orvan::app
