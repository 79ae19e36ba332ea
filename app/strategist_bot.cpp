// Perks: each one on offer is valued in Gold over what is left of the level (a damage bonus is
// worth that share of the towers standing, a discount that share of the spending still to come,
// an income bonus that share of the income still to come) and the best one is bought when it
// is worth clearly more than its price. Abilities: an area blow where most creeps crowd, a freeze
// when the field fills, a smite on the toughest creep near the exit, repairs for a tower that is
// losing its hit points.
#include "app/strategist_bot.h"

#include <algorithm>
#include <cmath>

#include "backends/headless/headless.h"
#include "core/game_control.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "paths/build_manager.h"
#include "progression/ability_manager.h"
#include "progression/perk_manager.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace orvan::app {

namespace {

bool Alive(const Unit* u) { return u && u->IsAlive() && u->gameObject().activeInHierarchy() && !u->IsDestroyed(); }

std::vector<UnitCreep*> Creeps() {
  std::vector<UnitCreep*> out;
  for (UnitCreep* c : FindObjectsOfType<UnitCreep>())
    if (Alive(c)) out.push_back(c);
  return out;
}

float Flat(Vec3 a, Vec3 b) {
  float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Where the selection's ray through this point would land, as the ability manager casts it.
bool GroundUnder(Vec3 world, LayerSet mask, Vec3& hitPoint) {
  Camera* cam = Camera::main();
  if (!cam) return false;
  Vec3 s = cam->WorldToScreenPoint(world);
  if (s.z <= 0) return false;
  RaycastHit hit;
  if (!Physics::Raycast(cam->ScreenPointToRay(Vec3(s.x, s.y, 0)), hit, Physics::kInfinity, mask)) return false;
  hitPoint = hit.point;
  return true;
}

}  // namespace

void StrategistBot::Begin(BotInput& input) {
  BuilderBot::Begin(input);
  input_ = &input;
  income_ = Orvan::onResourceE.Subscribe([this](const RscValues& v) {
    if (!v.empty() && v[0] > 0) goldEarned_ += static_cast<float>(v[0]);
  });
}

int StrategistBot::FightingTowers(float* invested) const {
  int n = 0;
  float gold = 0;
  for (UnitTower* t : FindObjectsOfType<UnitTower>()) {
    if (t->IsSampleTower() || t->IsDestroyed()) continue;
    if (t->type != UnitTower::_TowerType::Turret && t->type != UnitTower::_TowerType::AOE) continue;
    ++n;
    for (int i = 0; i <= t->currentActiveStat && i < static_cast<int>(t->stats.size()); ++i)
      if (!t->stats[static_cast<size_t>(i)].cost.empty()) gold += static_cast<float>(t->stats[static_cast<size_t>(i)].cost[0]);
  }
  if (invested) *invested = gold;
  return n;
}

float StrategistBot::PerkValue(const Perk& p, float invested) const {
  SpawnManager* sm = SpawnManager::instance.get();
  int total = SpawnManager::GetTotalWaveCount();
  int done = sm ? sm->waveClearedCount : 0;
  if (total <= 0) total = done + 10;
  float left = static_cast<float>(std::max(0, total - done)) / static_cast<float>(total);
  // Gold still to come: what has come so far per wave, for the waves left.
  float perWave = done > 0 ? goldEarned_ / static_cast<float>(done) : 120.0f;
  float income = perWave * static_cast<float>(std::max(0, total - done));
  float spendable = income + static_cast<float>(ResourceManager::GetResourceValues().empty() ? 0 : ResourceManager::GetResourceValues()[0]);
  switch (p.type) {
    case _PerkType::Tower: {
      // Damage and rate of fire are worth their share of the defence for the rest of the level,
      // and of the defence still to be bought; range a little less.
      float share = p.stats.damageMin + p.stats.cooldown + 0.5f * p.stats.range;
      float value = share * (invested + 0.5f * income) * left;
      value += (p.buildCost + p.upgradeCost) * 0.5f * spendable;
      return value;
    }
    case _PerkType::TowerSpecific: {
      float share = p.stats.damageMin + p.stats.cooldown + 0.5f * p.stats.range;
      // Only the named towers count: the builder's cannons carry most of its defence.
      bool cannon = std::find(p.itemIDList.begin(), p.itemIDList.end(), 0) != p.itemIDList.end();
      return share * (cannon ? 0.7f : 0.2f) * (invested + 0.5f * income) * left;
    }
    case _PerkType::RscCreepKilledGain:
    case _PerkType::RscWaveClearedGain:
    case _PerkType::RscGain:
      return (p.valueRscList.empty() ? 0 : p.valueRscList[0]) * 0.5f * income;
    case _PerkType::GainLife:
      return GameControl::GetPlayerLife() < 8 ? 40.0f * 0.5f * (p.value + p.valueAlt) : 0;
    default:
      return 0;
  }
}

void StrategistBot::BuyPerks() {
  if (!PerkManager::IsOn()) return;
  float invested = 0;
  // The defence comes first: perks only once a few towers stand.
  if (FightingTowers(&invested) < 4) return;
  Perk* best = nullptr;
  float bestGain = 0;
  for (Perk& p : PerkManager::GetPerkList()) {
    if (p.purchased || !PerkManager::IsPerkAvailable(p.ID).empty()) continue;
    if (ResourceManager::HasSufficientResource(p.cost) != -1) continue;
    float price = 0;
    for (int c : p.cost) price += static_cast<float>(c);
    if (price <= 0) continue;
    float gain = PerkValue(p, invested) / price;
    if (gain > bestGain) {
      bestGain = gain;
      best = &p;
    }
  }
  // Clearly worth more than it costs, or the gold is better spent on towers.
  if (best && bestGain >= 1.5f) PerkManager::PurchasePerk(best->ID, true);
}

bool StrategistBot::ChooseTarget(const Ability& ab, const std::vector<UnitCreep*>& creeps, Vec3& point,
                                 Ref<Unit>& unit) const {
  AbilityManager* am = AbilityManager::GetInstance();
  const AbilityEffect& e = ab.effect;
  bool hostile = e.damageMax > 0 || e.slow.IsValid() || e.dot.value > 0 || e.stunChance > 0;
  if (!ab.requireTargetSelection) {
    // Whole map: a freeze or a surge when the field is full.
    return static_cast<int>(creeps.size()) >= (hostile ? 12 : 10) && FightingTowers(nullptr) >= 3;
  }
  if (ab.IsSingleUnit()) {
    if (ab.targetType == Ability::_TargetType::Friendly) {
      UnitTower* worst = nullptr;
      float worstShare = 0.6f;
      for (UnitTower* t : FindObjectsOfType<UnitTower>()) {
        if (t->IsSampleTower() || !Alive(t) || t->GetFullHP() <= 0) continue;
        float share = t->HP / t->GetFullHP();
        if (share < worstShare) {
          worstShare = share;
          worst = t;
        }
      }
      if (!worst) return false;
      unit = worst;
      point = worst->gameObject().position();
      return true;
    }
    // The toughest ground creep close to the exit, worth a big single blow.
    UnitCreep* pick = nullptr;
    float best = 0;
    for (UnitCreep* c : creeps) {
      if (c->gameObject().layer() != Orvan::GetLayerCreep() || c->HP < 0.5f * e.damageMin) continue;
      float score = c->HP / (1.0f + c->GetDistFromDestination());
      if (score > best) {
        best = score;
        pick = c;
      }
    }
    if (!pick) return false;
    unit = pick;
    point = pick->gameObject().position();
    return true;
  }
  // An area: the creep with most others within the radius, if the ground under it can be aimed at.
  float r = ab.GetAOERadius();
  int bestCount = 0;
  Vec3 bestPoint;
  for (UnitCreep* c : creeps) {
    Vec3 p = c->gameObject().position();
    int n = 0;
    for (UnitCreep* o : creeps)
      if (Flat(o->gameObject().position(), p) <= r * 0.8f) ++n;
    if (n > bestCount) {
      Vec3 ground;
      if (!am || !GroundUnder(p, am->maskAOE, ground) || Flat(ground, p) > 0.5f * r) continue;
      bestCount = n;
      bestPoint = p;
    }
  }
  if (bestCount < 4) return false;
  point = bestPoint;
  return true;
}

void StrategistBot::UseAbilities() {
  if (!AbilityManager::IsOn() || AbilityManager::IsSelectingTarget() || aiming_ >= 0) return;
  auto& list = AbilityManager::GetAbilityList();
  // Weighing an ability changes nothing, so every one of them weighs the same creeps.
  std::vector<UnitCreep*> creeps;
  bool looked = false;
  for (size_t i = 0; i < list.size(); ++i) {
    const Ability& ab = list[i];
    if (!ab.IsAvailable().empty()) continue;
    if (!looked) {
      creeps = Creeps();
      looked = true;
    }
    Vec3 point;
    Ref<Unit> unit;
    if (!ChooseTarget(ab, creeps, point, unit)) continue;
    // The ability's button, as the interface presses it.
    if (!AbilityManager::SelectAbility(static_cast<int>(i), -1).empty()) continue;
    if (ab.requireTargetSelection) {
      aiming_ = static_cast<int>(i);
      aimPoint_ = point;
      aimUnit_ = unit;
      clickFrame_ = input_->NextFrame() + 3;
      clicked_ = false;
    }
    return;  // one ability at a time
  }
}

void StrategistBot::Aim() {
  Camera* cam = Camera::main();
  long next = input_->NextFrame();
  if (clicked_ || !cam || next > clickFrame_ + 60) {
    if (!AbilityManager::IsSelectingTarget()) aiming_ = -1;
    else if (next > clickFrame_ + 60) AbilityManager::ExitSelectingTargetMode();
    return;
  }
  if (Unit* u = aimUnit_.get()) aimPoint_ = u->gameObject().position();
  Vec3 s = cam->WorldToScreenPoint(aimPoint_);
  Vec2 screen(s.x, s.y);
  if (next < clickFrame_) {
    input_->Script().At(static_cast<int>(next)).MouseMove(screen);
  } else if (AbilityManager::IsSelectingTarget()) {
    input_->Script().At(static_cast<int>(next)).Click(screen);
    clicked_ = true;
  }
}

void StrategistBot::Frame() {
  if (GameControl::IsGameOver() || !input_) return;
  double now = Time::timeAsDouble();
  if (aiming_ >= 0) Aim();
  if (now >= nextAbility_) {
    nextAbility_ = now + 0.25;
    UseAbilities();
  }
  if (now >= nextPerk_ && GameControl::IsGameStarted()) {
    nextPerk_ = now + 1.0;
    BuyPerks();
  }
  BuilderBot::Frame();
}

}  // namespace orvan::app
