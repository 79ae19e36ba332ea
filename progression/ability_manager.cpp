/*
 * Runs the player's abilities in a level. Init() fills the manager's list with working copies of
 * the catalogue records, and FixedUpdate() charges the energy they cost. A selection is checked by
 * IsAvailable(), then either fires at once or goes through the targeting routine; both ways meet
 * in ActivateAbility(), which pays the energy, starts the cooldown and schedules the effect. The
 * effect lands after a delay, on one chosen unit or on what a sphere query finds. Routines hold
 * references into the list, so entries must stay in place while routines run.
 */
#include "progression/ability_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/game_control.h"
#include "core/level_setup.h"
#include "core/orvan.h"
#include "paths/build_manager.h"
#include "progression/perk_manager.h"
#include "support/object_pool.h"
#include "units/unit.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"

namespace orvan {

ORV_REGISTER_COMPONENT(AbilityManager);

namespace {

// Hooks Init() into level setup during static initialisation; a scene without a manager skips the
// step.
[[maybe_unused]] const bool g_setup = LevelSetup::Register(SetupStep::AbilityManager, [] {
  if (auto* am = FindObjectOfType<AbilityManager>()) am->Init();
});

// A whole-map effect: farther than any level reaches, still a finite sphere for the grid.
constexpr float kWholeMap = 1.0e6f;

// "general" numbers: up to 7 significant digits, no trailing zeros.
std::string General(float v) { return fmt::format("{:.7g}", v); }
// Rounds to the nearest whole number instead of cutting off, so a percentage that comes out as
// 28.999998 in float reads 29.
std::string Whole(float v) { return fmt::format("{}", static_cast<long long>(std::lround(v))); }

// Accepts null, so a lookup result can be passed straight in.
bool Alive(const Unit* u) { return u && u->IsAlive() && u->gameObject().activeInHierarchy() && !u->IsDestroyed(); }

}  // namespace

// ---------------- Ability ----------------

void Ability::DescribeFields(FieldVisitor& v) {
  // indicatorObj is not described with the rest: it is a live object that IndicatorFor() makes on
  // demand.
  OrvanItem::DescribeFields(v);
  ORV_FIELD(disableInAbilityManager);
  ORV_FIELD(cost);
  ORV_FIELD(cooldown);
  ORV_FIELD(currentCD);
  ORV_FIELD(requireTargetSelection);
  ORV_FIELD(singleUnitTargeting);
  ORV_FIELD(targetType);
  ORV_FIELD(maxUseCount);
  ORV_FIELD(usedCount);
  ORV_FIELD(usedRemained);
  ORV_FIELD(useDefaultEffect);
  ORV_FIELD(effect);
  ORV_FIELD(aoeRadius);
  ORV_FIELD(effectDelay);
  ORV_FIELD(indicator);
  ORV_FIELD(effectObj);
  ORV_FIELD(destroyEffectObj);
  ORV_FIELD(destroyEffectDuration);
  ORV_FIELD(useCustomDesp);
  ORV_FIELD(desp);
}

// Cooldown and use counts are copied as they stand; Init() then sets only usedRemained. With an
// effect duration of 5, the copy's slow and damage over time also last 5, whatever the record
// held.
Ability Ability::Clone() const {
  Ability a = *this;
  a.effect = effect.Clone();
  a.indicatorObj = SceneObject();  // each copy makes its own
  return a;
}

// A limit of 3 gives 3 uses left; 0 or -1 gives -1. Activate() counts down in both cases, so an
// unlimited ability goes to -2, -3 and so on and stays negative.
void Ability::Init() { usedRemained = maxUseCount >= 1 ? maxUseCount : -1; }

// Perk values are fractions: a cost of 10 with a perk value of 0.2 becomes 8. Cooldown shrinks the
// same way, while the radius grows: 2 with 0.25 becomes 2.5.
float Ability::GetCost() const { return static_cast<float>(cost) * (1 - PerkManager::GetAbilityCost(ID)); }
float Ability::GetCooldown() const { return cooldown * (1 - PerkManager::GetAbilityCooldown(ID)); }
float Ability::GetAOERadius() const { return aoeRadius * (1 + PerkManager::GetAbilityAOERadius(ID)); }

// An empty result means the ability can be used; otherwise the first failing test gives the
// message. Energy exactly equal to the cost is enough.
std::string Ability::IsAvailable() const {
  if (GetCost() > AbilityManager::GetEnergy()) return "Insufficient Energy";
  if (currentCD > 0) return "Ability is on cooldown";
  if (maxUseCount > 0 && usedCount >= maxUseCount) return "Usage limit exceed";
  return "";
}

// Starts from the stored effect on each call and never writes back, so perk bonuses do not
// compound. Damage 10-20 with a perk value of 0.5 gives 15-30. Slow and damage over time go
// through their own perk functions instead of a plain factor.
AbilityEffect Ability::GetActiveEffect() const {
  AbilityEffect e = effect;
  e.duration = effect.duration * (1 + PerkManager::GetAbilityDuration(ID));
  float dmg = 1 + PerkManager::GetAbilityDamage(ID);
  e.damageMin = effect.damageMin * dmg;
  e.damageMax = effect.damageMax * dmg;
  e.stunChance = effect.stunChance * (1 + PerkManager::GetAbilityStunChance(ID));
  e.slow = PerkManager::ModifySlowWithPerkBonus(effect.slow.Clone(), ID, 2);
  e.dot = PerkManager::ModifyDotWithPerkBonus(effect.dot.Clone(), ID, 2);
  e.damageBuff = effect.damageBuff * (1 + PerkManager::GetAbilityDamageBuff(ID));
  e.rangeBuff = effect.rangeBuff * (1 + PerkManager::GetAbilityRangeBuff(ID));
  e.cooldownBuff = effect.cooldownBuff * (1 + PerkManager::GetAbilityCooldownBuff(ID));
  float hp = 1 + PerkManager::GetAbilityHPGain(ID);
  e.HPGainMin = effect.HPGainMin * hp;
  e.HPGainMax = effect.HPGainMax * hp;
  return e;
}

namespace {
// Number of ticks times the value: duration 5, interval 0.5 and value 3 give 30. An interval of 0
// gives 0, which avoids the division and makes callers treat the effect as absent.
float DotTotal(const Dot& d) { return d.interval > 0 ? d.duration / d.interval * d.value : 0; }
}  // namespace

// Writes one line for each part that is active. The conditions match those in ApplyEffectTo(), so
// change both together or the text will promise something else than what is applied.
std::string Ability::GetDesp() const {
  if (useCustomDesp) return desp;
  AbilityEffect e = GetActiveEffect();
  bool t = requireTargetSelection;
  std::string s;
  if (e.damageMax > 0)
    s += "Deals " + General(e.damageMin) + "-" + General(e.damageMax) +
         (t ? " to hostile target in range\n" : " to all hostile on the map\n");
  if (e.stunChance > 0 && e.duration > 0)
    s += Whole(e.stunChance * 100) + (t ? "% chance to stun hostile target for " : "% chance to stun all hostile on the map for ") +
         General(e.duration) + "s\n";
  if (e.slow.IsValid())
    s += std::string(t ? "Slows hostile target down for " : "Slows all hostile on the map down for ") + General(e.duration) + "s\n";
  if (DotTotal(e.dot) > 0)
    s += "Deals " + Whole(DotTotal(e.dot)) + (t ? " to hostile target over " : " to all hostile on the map over ") +
         General(e.duration) + "s\n";
  if (e.HPGainMax > 0)
    s += "Restore " + General(e.HPGainMin) + "-" + General(e.HPGainMax) + (t ? " of friendly target HP\n" : " of all tower HP\n");
  if (e.duration > 0 && e.damageBuff > 0)
    s += std::string(t ? "Increase friendly target damage by " : "Increase all towers damage by ") + Whole(e.damageBuff * 100) + "%\n";
  if (e.duration > 0 && e.rangeBuff > 0)
    s += std::string(t ? "Increase friendly target range by " : "Increase all towers range by ") + Whole(e.rangeBuff * 100) + "%\n";
  if (e.duration > 0 && e.cooldownBuff > 0)
    s += std::string(t ? "Decrease friendly target cooldown by " : "Decrease all towers cooldown by ") +
         Whole(e.cooldownBuff * 100) + "%\n";
  return s;
}

// The cooldown routine keeps a reference to this object, so call this on an entry of the manager's
// list, not on a temporary. Energy is not touched here; ActivateAbility() takes it first.
void Ability::Activate(Vec3 pos) {
  ++usedCount;
  --usedRemained;
  if (AbilityManager* m = AbilityManager::GetInstance()) m->StartRoutine(m->CooldownRoutine(*this));
  if (!effectObj.empty()) {
    SceneObject tmpl = Resources::Load(effectObj);
    // A missing template costs only the visual: the use is already counted and the cooldown
    // started.
    if (tmpl)
      ObjectPoolManager::Spawn(tmpl, pos, Quat::Identity(), destroyEffectObj ? destroyEffectDuration : -1);
    else
      Log::Warning(fmt::format("ability \"{}\": no effect template at \"{}\"", name, effectObj));
  }
}

// ---------------- AbilityManager ----------------

void AbilityManager::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(unavailableIDList);
  ORV_FIELD(defaultIndicator);
  ORV_FIELD(startWithFullEnergy);
  ORV_FIELD(onlyChargeOnSpawn);
  ORV_FIELD(energyRate);
  ORV_FIELD(fullEnergy);
  ORV_FIELD(energy);
}

// Clearing the list ends the life of the old copies, so pointers and references to them must not
// be used afterwards.
void AbilityManager::Init() {
  instance = this;
  if (startWithFullEnergy) energy = fullEnergy;
  availableIDList.clear();
  abilityList.clear();
  for (Ability* a : Orvan::GetAbilityDBList()) {
    if (!a || a->disableInAbilityManager) continue;
    if (std::find(unavailableIDList.begin(), unavailableIDList.end(), a->ID) != unavailableIDList.end()) continue;
    abilityList.push_back(a->Clone());
    availableIDList.push_back(a->ID);
  }
  // Abilities unlocked by perks skip both filters above, so they are added even when the level
  // lists them as unavailable.
  for (Ability* a : PerkManager::GetUnlockedAbilityList())
    if (a) abilityList.push_back(a->Clone());
  for (Ability& a : abilityList) a.Init();
  // The ground that a targeting ray can hit. The terrain layer is optional: a negative index is
  // left out.
  maskAOE = LayerSet::Of(Orvan::GetLayerPlatform());
  if (Orvan::GetLayerTerrain() >= 0) maskAOE = maskAOE | LayerSet::Of(Orvan::GetLayerTerrain());
}

void AbilityManager::FixedUpdate() {
  if (onlyChargeOnSpawn && !GameControl::IsGameStarted()) return;
  float full = GetEnergyFull();
  if (energy < full) {
    // std::min returns the cap itself when it is reached, so the exact comparison below is
    // reliable. The event fires on the step that fills the bar and not again until energy has
    // dropped below the cap.
    energy = std::min(energy + Time::fixedDeltaTime() * GetEnergyRate(), full);
    if (energy == full) Orvan::OnEnergyFull();
  }
}

// A deque keeps references to its elements valid when one is added at the end, which running
// cooldown and targeting routines depend on; a vector would move them. Without a manager the
// caller gets an empty list, cleared each time in case someone added to it.
std::deque<Ability>& AbilityManager::GetAbilityList() {
  static std::deque<Ability> none;
  if (!instance) {
    none.clear();
    return none;
  }
  return instance->abilityList;
}
int AbilityManager::GetAbilityCount() { return static_cast<int>(GetAbilityList().size()); }
bool AbilityManager::IsSelectingTarget() { return instance && instance->isSelectingTarget; }
void AbilityManager::ExitSelectingTargetMode() {
  if (instance) instance->isSelectingTarget = false;
}
std::string AbilityManager::SelectAbility(int index, int pointerID) {
  AbilityManager* m = instance.get();
  return m ? m->_SelectAbility(index, pointerID) : "";
}
void AbilityManager::AddNewAbility(const Ability* ab) {
  if (instance && ab) instance->_AddNewAbility(*ab);
}
void AbilityManager::GainEnergy(int value) {
  if (AbilityManager* m = instance.get()) m->_GainEnergy(value);
}
// An index out of range reads as 0, the same as no cooldown.
float AbilityManager::GetAbilityCurrentCD(int index) {
  auto& list = GetAbilityList();
  return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].currentCD : 0;
}
// The perk modifier is an amount, not a fraction: 100 with a modifier of 20 gives 120.
float AbilityManager::GetEnergyFull() {
  AbilityManager* m = instance.get();
  return m ? m->fullEnergy + PerkManager::GetEnergyCapModifier() : 0;
}
float AbilityManager::GetEnergy() {
  AbilityManager* m = instance.get();
  return m ? m->energy : 0;
}
// Compares addresses, not IDs: a catalogue record gives -1 even when its working copy is in the
// list.
int AbilityManager::GetAbilityIndex(const Ability* ability) {
  auto& list = GetAbilityList();
  for (size_t i = 0; i < list.size(); ++i)
    if (&list[i] == ability) return static_cast<int>(i);
  return -1;
}

float AbilityManager::GetEnergyRate() const { return energyRate + PerkManager::GetEnergyRegenModifier(); }

void AbilityManager::_GainEnergy(int value) { energy = std::min(energy + static_cast<float>(value), GetEnergyFull()); }

// An ID already in the list is ignored, so the existing copy keeps its cooldown and use count.
void AbilityManager::_AddNewAbility(const Ability& ab) {
  for (const Ability& a : abilityList)
    if (a.ID == ab.ID) return;
  abilityList.push_back(ab.Clone());
  abilityList.back().Init();
  Orvan::OnNewAbility(&abilityList.back());
}

// Returns why the ability cannot be used, or an empty string when it was accepted. For a targeted
// ability, accepted means only that targeting begins; nothing is paid until a target is confirmed.
std::string AbilityManager::_SelectAbility(int index, int pointerID) {
  (void)pointerID;  // the pointer is whichever the player is using now
  if (index < 0 || index >= static_cast<int>(abilityList.size())) {
    Log::Warning(fmt::format("no ability at index {}", index), gameObject());
    return "No such ability";
  }
  Ability& ab = abilityList[static_cast<size_t>(index)];
  Log::Message(ab.name + "   " + (ab.requireTargetSelection ? "True" : "False"), gameObject());
  std::string r = ab.IsAvailable();
  if (!r.empty()) return r;
  // Targeting follows finger 0 if the screen is being touched, otherwise the mouse (-1). An
  // untargeted ability can pass the origin because CollectTargets() gives it a radius that covers
  // the map.
  if (ab.requireTargetSelection)
    StartRoutine(SelectAbilityTargetRoutine(ab, Input::touchCount() > 0 ? 0 : -1));
  else
    ActivateAbility(ab, Vec3(0, 0, 0), nullptr);
  return "";
}

void AbilityManager::ActivateAbility(Ability& ab, Vec3 pos, Unit* unit) {
  energy = std::max(0.0f, energy - ab.GetCost());
  ab.Activate(pos);
  // The unit's life count is taken now, so that after the delay the routine can tell whether it is
  // still the same life. -1 stands for no unit.
  if (ab.useDefaultEffect) StartRoutine(ApplyAbilityEffect(ab, pos, unit, unit ? unit->lifeCount : -1));
  Orvan::OnAbilityActivated(&ab);
}

Routine AbilityManager::CooldownRoutine(Ability& ab) {
  ab.currentCD = ab.GetCooldown();
  // The last step can pass zero: 0.03 left minus a 0.05 s frame gives -0.02, so readers must test
  // for > 0 rather than compare with 0.
  while (ab.currentCD > 0) {
    ab.currentCD -= Time::deltaTime();
    co_await NextFrame();
  }
  Orvan::OnAbilityReady(&ab);
}

// The copy is parented to the manager and stays inactive until targeting shows it. Failure gives
// an empty object, which callers must check.
SceneObject AbilityManager::MakeIndicator(const std::string& path) {
  SceneObject tmpl = Resources::Load(path);
  if (!tmpl) {
    Log::Warning(fmt::format("no indicator template at \"{}\"", path), gameObject());
    return {};
  }
  SceneObject copy = Instantiate(tmpl, gameObject().position(), Quat::Identity(), gameObject());
  copy.SetActive(false);
  return copy;
}

// Prefers the ability's own indicator and falls back to the shared default when there is none or
// its template fails to load.
SceneObject AbilityManager::IndicatorFor(Ability& ab) {
  if (!ab.indicator.empty()) {
    if (!ab.indicatorObj) ab.indicatorObj = MakeIndicator(ab.indicator);
    if (ab.indicatorObj) return ab.indicatorObj;
  }
  if (defaultIndicator.empty()) return {};
  if (!defaultIndicatorObj_) defaultIndicatorObj_ = MakeIndicator(defaultIndicator);
  SceneObject ind = defaultIndicatorObj_;
  if (ind) {
    // The default is shared, so it is resized on each use: a radius of 2 gives a scale of 4, the
    // diameter, and a single-unit ability gets one grid cell. An ability's own indicator keeps its
    // authored scale.
    float s = ab.IsSingleUnit() ? BuildManager::GetGridSize() : 2 * ab.GetAOERadius();
    ind.SetLocalScale(Vec3(s, s, s));
  }
  return ind;
}

// Follows the pointer until the player confirms or cancels. Leave the loop with break, not a
// return, so that the cleanup after it hides the indicator and ends the mode.
Routine AbilityManager::SelectAbilityTargetRoutine(Ability& ability, int pointerID) {
  co_await NextFrame();  // the press that chose the ability is not the target
  Ref<Unit> target;
  LayerSet mask = maskAOE;
  // Area abilities aim at the ground only; a single-unit ability also lets the ray hit the layers
  // of the units it may target.
  if (ability.IsSingleUnit()) {
    switch (ability.targetType) {
      case Ability::_TargetType::Hostile: mask = mask | LayerSet::Of(Orvan::GetLayerCreep()); break;
      case Ability::_TargetType::Friendly: mask = mask | LayerSet::Of(Orvan::GetLayerTower()); break;
      case Ability::_TargetType::Hybrid:
        mask = mask | LayerSet::Of(Orvan::GetLayerTower()) | LayerSet::Of(Orvan::GetLayerCreep());
        break;
    }
  }
  SceneObject indicator = IndicatorFor(ability);
  Vec3 point = indicator ? indicator.position() : gameObject().position();
  isSelectingTarget = true;
  Orvan::OnAbilityTargetSelectModeE(true);
  // With touch, waits for a new touch to begin, so lifting the finger that chose the ability does
  // not confirm a target.
  if (pointerID >= 0)
    while (!Orvan::IsTouchStarting(pointerID)) co_await NextFrame();
  // Starts true so that the first pass cannot confirm. It is refreshed at the end of each pass, so
  // a press or release is judged by where the pointer was one frame earlier.
  bool cursorOnUI = true;
  bool invalidTarget = false;
  while (true) {
    // The flag is cleared from outside by ExitSelectingTargetMode().
    if (!isSelectingTarget || Input::GetKeyDown(Key::Escape)) break;
    invalidTarget = false;
    Vec3 pointer = pointerID >= 0 ? Orvan::GetTouchPosition(pointerID) : Input::mousePosition();
    if (!cursorOnUI) {
      Camera* cam = Camera::main();
      RaycastHit hit;
      if (cam && Physics::Raycast(cam->ScreenPointToRay(Vec3(pointer.x, pointer.y, 0)), hit, Physics::kInfinity, mask)) {
        point = hit.point;
        target = nullptr;
        // Snaps to the unit's own position; a ray that meets only ground marks the target invalid.
        if (ability.IsSingleUnit()) {
          Unit* u = hit.gameObject().GetComponent<Unit>();
          target = u;
          if (u) point = u->gameObject().position();
          else invalidTarget = true;
        }
        if (indicator) indicator.SetPosition(point);
      }
    }
    if (indicator) indicator.SetActive(true);
    // A finger confirms when it lifts, so it can be dragged into place first; the mouse confirms
    // on the press.
    bool decide = pointerID >= 0 ? Orvan::IsTouchEnding(pointerID) : Input::GetMouseButtonDown(0);
    if (decide) {
      // Confirming over the interface cancels, with no energy spent.
      if (cursorOnUI) break;
      if (invalidTarget) {
        Orvan::OnGameMessage("Invalid target for ability");
        break;
      }
      ActivateAbility(ability, point, target.get());
      break;
    }
    if (pointerID < 0 && Input::GetMouseButtonDown(1)) break;
    cursorOnUI = Input::IsPointerOverUI(pointerID);
    co_await NextFrame();
  }
  // Keeps the mode on for the rest of the confirming frame, so other code that asks
  // IsSelectingTarget() does not take the same press for its own.
  co_await NextFrame();
  if (indicator) indicator.SetActive(false);
  isSelectingTarget = false;
  Orvan::OnAbilityTargetSelectModeE(false);
}

void AbilityManager::CollectTargets(const Ability& ab, Vec3 pos, std::vector<Unit*>& hostile, std::vector<Unit*>& friendly) {
  hostile.clear();
  friendly.clear();
  const int creep = Orvan::GetLayerCreep(), creepF = Orvan::GetLayerCreepF(), tower = Orvan::GetLayerTower();
  // A targeted area ability reaches its perk-adjusted radius around pos.
  float radius = ab.requireTargetSelection ? ab.GetAOERadius() : kWholeMap;
  Physics::OverlapSphere(pos, radius, LayerSet::Of(creep) | LayerSet::Of(creepF) | LayerSet::Of(tower), scratchColliders_);
  // Each collider adds at most one unit, so neither list has to grow in the loop.
  ReserveFor(hostile, scratchColliders_.size());
  ReserveFor(friendly, scratchColliders_.size());
  for (Collider* c : scratchColliders_) {
    SceneObject o = c->gameObject();
    int layer = o.layer();
    if (layer == creep || layer == creepF) {
      if (Unit* u = o.GetComponent<UnitCreep>()) hostile.push_back(u);
    } else if (layer == tower) {
      if (Unit* u = o.GetComponent<UnitTower>()) friendly.push_back(u);
    }
  }
}

// Damage goes first and life is checked again after it, so a unit killed by the hit gets no stun,
// slow or damage over time. Each unit has its own random rolls.
void AbilityManager::ApplyEffectTo(const AbilityEffect& e, const std::vector<Unit*>& hostile,
                                   const std::vector<Unit*>& friendly) {
  const bool stun = e.stunChance > 0 && e.duration > 0;
  const bool slow = e.slow.IsValid();
  const bool dot = DotTotal(e.dot) > 0;
  for (Unit* u : hostile) {
    if (!Alive(u)) continue;  // killed by an earlier part of this same effect
    if (e.damageMax > 0) u->ApplyDamage(Random::Range(e.damageMin, e.damageMax));
    if (!Alive(u)) continue;
    if (stun && Random::Range(0.0f, 1.0f) < e.stunChance) u->ApplyStun(e.duration);
    if (slow) u->ApplySlow(e.slow);
    if (dot) u->ApplyDot(e.dot);
  }
  // A single target is in both lists, so this check also keeps a unit just killed above from being
  // buffed or healed.
  for (Unit* u : friendly) {
    if (!Alive(u)) continue;
    // Buffs need a duration to run for; healing is instant and works with a duration of 0.
    if (e.duration > 0) {
      if (e.damageBuff > 0) u->ABBuffDamage(e.damageBuff, e.duration);
      if (e.rangeBuff > 0) u->ABBuffRange(e.rangeBuff, e.duration);
      if (e.cooldownBuff > 0) u->ABBuffCooldown(e.cooldownBuff, e.duration);
    }
    if (e.HPGainMax > 0) u->RestoreHP(Random::Range(e.HPGainMin, e.HPGainMax));
  }
}

Routine AbilityManager::ApplyAbilityEffect(Ability& ab, Vec3 pos, Ref<Unit> tgtUnit, int tgtLife) {
  co_await Seconds(ab.effectDelay);
  // These lists are members shared by all running effects. That works because they are filled and
  // used without a pause; a co_await between here and ApplyEffectTo() would let another effect
  // overwrite them.
  std::vector<Unit*>& hostile = hostile_;
  std::vector<Unit*>& friendly = friendly_;
  // Either sign marks a cast on a chosen unit, so a target that is gone by now does not turn the
  // cast into an area effect.
  if (tgtLife >= 0 || tgtUnit.objectId()) {
    hostile.clear();
    friendly.clear();
    // The target may have died, or its pooled object may now be another unit: then nothing.
    Unit* u = tgtUnit.get();
    // A unit chosen at life count 3 whose object has since been reused at 4 is left alone.
    if (Alive(u) && u->lifeCount == tgtLife) {
      // The unit goes in both lists whatever its side, so the effect's own values decide whether
      // it is hurt, helped or both.
      hostile.push_back(u);
      friendly.push_back(u);
    }
  } else {
    CollectTargets(ab, pos, hostile, friendly);
  }
  // Perks are read when the effect lands, so one gained during the delay already counts.
  ApplyEffectTo(ab.GetActiveEffect(), hostile, friendly);
}

}  // namespace orvan
