// The novice: plays as someone new to tower defence does. It looks at the game every second
// or two and does one thing at a time; it buys whatever fighting tower it can afford (mostly
// the cheapest) and puts it beside the road where it sees a good stretch of it, never on the
// creeps' route and never to lengthen it; it upgrades now and then, a tower picked at random; it
// starts the first wave once its first towers stand and calls a wave only when the level
// waits for it, never early.
#include "app/novice_bot.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "app/bot_world.h"
#include "core/game_control.h"
#include "paths/build_manager.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace orvan::app {

namespace {

constexpr float kSampleStep = 0.75f;

bool Fighter(const UnitTower& t) {
  return t.type == UnitTower::_TowerType::Turret || t.type == UnitTower::_TowerType::AOE;
}

float FirstRange(const UnitTower& t) { return t.stats.empty() ? 0 : t.stats.front().range; }

}  // namespace

NoviceBot::NoviceBot(uint64_t seed) : rng_(seed * 0x9E3779B97F4A7C15ull + 0x4E6F76696365ull) {}

double NoviceBot::Roll() {
  // splitmix64
  uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

int NoviceBot::Pick(int n) { return std::min(n - 1, static_cast<int>(Roll() * n)); }

bool NoviceBot::TryBuild() {
  // What the build menu offers that fights and that it can pay for, cheapest first.
  std::vector<Ref<UnitTower>> list = BuildManager::GetTowerList();
  struct Offer {
    int index;
    int price;
  };
  std::vector<Offer> offers;
  for (size_t i = 0; i < list.size(); ++i) {
    UnitTower* sample = BuildManager::GetSampleTower(static_cast<int>(i));
    if (!list[i] || !sample || !Fighter(*list[i])) continue;
    RscValues cost = sample->GetCost(0);
    if (Affordable(cost)) offers.push_back({static_cast<int>(i), cost[0]});
  }
  if (offers.empty()) return false;
  std::stable_sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) { return a.price < b.price; });
  const int index = Roll() < 0.7 ? offers.front().index : offers[static_cast<size_t>(Pick(static_cast<int>(offers.size())))].index;
  const UnitTower* tmpl = list[static_cast<size_t>(index)].get();
  const int catalogID = tmpl->catalogID;
  const float range = FirstRange(*tmpl);

  // Spots beside the road that see a good stretch of it; any of the better ones will do.
  std::vector<Vec3> route = RouteSamples(kSampleStep);
  if (route.empty()) return false;
  const float clearance = 0.75f * BuildManager::GetGridSize();
  struct Spot {
    BuildInfo info;
    int seen;
  };
  std::vector<Spot> spots;
  int best = 0;
  for (const BuildCell& c : BuildCells()) {
    float nearest = std::numeric_limits<float>::max();
    int seen = 0;
    for (const Vec3& p : route) {
      float d = FlatDistance(p, c.world);
      nearest = std::min(nearest, d);
      if (d <= range) ++seen;
    }
    if (nearest < clearance || nearest > 0.7f * range) continue;
    BuildInfo info = BuildManager::CheckBuildPoint(c.screen, catalogID);
    if (info.status != _TileStatus::Available) continue;
    spots.push_back({info, seen});
    best = std::max(best, seen);
  }
  std::erase_if(spots, [best](const Spot& s) { return s.seen * 10 < best * 6; });
  if (spots.empty()) return false;
  const Spot& spot = spots[static_cast<size_t>(Pick(static_cast<int>(spots.size())))];
  return BuildManager::BuildTower(index, &spot.info, -1).empty();
}

bool NoviceBot::TryUpgrade() {
  std::vector<UnitTower*> ready;
  for (UnitTower* t : PlayerTowers())
    if (Fighter(*t) && !t->IsInConstruction() && t->ReadyToBeUpgrade() > 0 && Affordable(t->GetCost(0)))
      ready.push_back(t);
  if (ready.empty()) return false;
  return ready[static_cast<size_t>(Pick(static_cast<int>(ready.size())))]->Upgrade(0).empty();
}

void NoviceBot::CallWaves(bool busy) {
  SpawnManager* sm = SpawnManager::instance.get();
  if (!sm) return;
  if (sm->currentWaveID < 0) {
    // The first wave once the first towers stand and the money is spent.
    if (placedFirst_ && !busy) SpawnManager::Spawn();
    return;
  }
  // A level that waits for the player gets the next wave once the last one is cleared (the
  // call is refused before); other levels send their waves themselves.
  if (sm->spawnMode == SpawnManager::_SpawnMode::Round && !busy) SpawnManager::Spawn();
}

void NoviceBot::Frame() {
  if (GameControl::IsGameOver() || !BuildManager::GetInstance()) return;
  double now = Time::timeAsDouble();
  if (now < nextThink_) return;
  nextThink_ = now + 1.0 + Roll();
  // Now and then an upgrade instead of a new tower, more often once there is nowhere to build.
  bool acted = Roll() < 0.06 && TryUpgrade();
  if (!acted) {
    acted = TryBuild();
    if (acted) placedFirst_ = true;
  }
  if (!acted && Roll() < 0.2) acted = TryUpgrade();
  CallWaves(acted);
}

}  // namespace orvan::app
