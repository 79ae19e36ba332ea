/*
 * Keeps the level's own copies of the perks, carries out purchases and adds up the bonuses they
 * give. Init copies the database, clears the totals and replays the stored purchases; later
 * purchases take the same path through _PurchasePerk, which saves the ids, shortens the
 * prerequisites of other perks and lets ApplyPerkEffect unlock an item or add to a total. Bonuses
 * for towers, weapons and abilities are held as one global modifier plus one modifier per named
 * item, and the getters add the two on each call. Without a manager in the level the getters
 * answer zero or empty values.
 */
#include "progression/perk_manager.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/game_control.h"
#include "core/level_setup.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "firstperson/fps_weapon.h"
#include "paths/build_manager.h"
#include "progression/ability.h"
#include "progression/ability_manager.h"
#include "units/unit_tower.h"

namespace orvan {

ORV_REGISTER_COMPONENT(PerkManager);

namespace {

// The bool exists only for its initialiser, which registers the set-up step while static objects
// are being built. The manager is looked up when the step runs, so a level without one simply
// skips it.
[[maybe_unused]] const bool g_setup = LevelSetup::Register(SetupStep::PerkManager, [] {
  if (auto* pm = FindObjectOfType<PerkManager>()) pm->Init();
});

constexpr const char* kCountKey = "Orvan_UnlockedPerkCount";
// Ids are stored under numbered keys starting at 0; the count key tells how many of them to read.
std::string IdKey(int i) { return fmt::format("Orvan_UnlockedPerk_ID_{}", i); }
// A stored count beyond this is damage, not a player's history.
constexpr int kMaxStoredPerks = 100000;

// Both the loader and ClearProgress loop up to this number, so a damaged count must not get
// through: -4 reads as 0, and 2000000 as 100000.
int StoredCount() {
  int count = Preferences::GetInt(kCountKey, 0);
  if (count < 0) {
    Log::Warning(fmt::format("stored perk count {} is negative; reading no stored perks", count));
    return 0;
  }
  if (count > kMaxStoredPerks) {
    Log::Warning(fmt::format("stored perk count {} is implausible; reading the first {}", count, kMaxStoredPerks));
    return kMaxStoredPerks;
  }
  return count;
}

template <class T>
bool Contains(const std::vector<T>& list, const T& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// An unlocked item joins the manager's list and the level's owner of such items.
template <class T, class L, class Fn>
void Unlock(T* item, L& list, Fn* add, const char* kind, const Perk& perk) {
  // The lookup by id found nothing. The perk stays bought and paid for; only its unlock is
  // dropped, with a warning that names the first id, or -1 when the perk lists none.
  if (!item) {
    Log::Warning(fmt::format("perk \"{}\" unlocks {} {}, which the {} database does not hold", perk.name, kind,
                             perk.itemIDList.empty() ? -1 : perk.itemIDList[0], kind));
    return;
  }
  list.push_back(item);
  // The hook may be null, in which case the item is recorded in the manager's list alone.
  if (add) add(item);
}

// A specific perk adds to the modifier of every item it names, making one for an item that has none.
template <class M>
void AddToNamed(std::vector<M>& list, int M::*idField, const Perk& perk, void (*add)(M&, const Perk&)) {
  // With itemIDList {4, 9} and a modifier only for 4, the one for 4 is raised and a new one for 9
  // is added and then raised. Searching first keeps one entry for each id, which the lookups by id
  // rely on.
  for (int id : perk.itemIDList) {
    auto it = std::find_if(list.begin(), list.end(), [&](const M& m) { return m.*idField == id; });
    if (it == list.end()) {
      list.push_back(M{});
      list.back().*idField = id;
      // push_back may have moved the storage, so the old iterator can't be used and is taken
      // afresh.
      it = list.end() - 1;
    }
    add(*it, perk);
  }
}

// With three resources, {5} becomes {5, 0, 0} and a list of four loses its last entry.
template <class L>
void PadOrTrim(L& list, size_t n) {
  list.resize(n);  // new entries are 0
}

// Every per-item bonus is the global part plus the item's own part (or the empty modifier's).
template <class F>
float TowerSum(int id, F f) {
  // With a global bonus of 0.1 and 0.25 for this id the sum is 0.35; an id without a modifier of
  // its own gets 0.1.
  PerkManager* m = PerkManager::instance.get();
  if (!m) return 0;
  return f(m->globalTowerModifier) + f(PerkManager::GetTowerModifier(id));
}
template <class F>
float WeaponSum(int id, F f) {
  // Same sum as for towers, over the weapon modifiers. The kinds are kept apart, so a weapon and a
  // tower with equal ids do not share bonuses.
  PerkManager* m = PerkManager::instance.get();
  if (!m) return 0;
  return f(m->globalFPSWeaponModifier) + f(PerkManager::GetFPSWeaponModifier(id));
}
template <class F>
float AbilitySum(int id, F f) {
  PerkManager* m = PerkManager::instance.get();
  if (!m) return 0;
  return f(m->globalAbilityModifier) + f(PerkManager::GetAbilityModifier(id));
}

// The modifier getters return references, so the answer for a level without a manager has to be an
// object that outlives the call.
const PerkTowerModifier kNoTowerModifier{};
const PerkAbilityModifier kNoAbilityModifier{};
const PerkFPSWeaponModifier kNoWeaponModifier{};

const std::vector<float> kNoMultipliers;

// Takes a pointer to the member list, so that one null check serves the five resource getters. The
// reference is to the manager's live list, not a snapshot.
const std::vector<float>& ListOrEmpty(std::vector<float> PerkManager::*list) {
  PerkManager* m = PerkManager::instance.get();
  return m ? m->*list : kNoMultipliers;
}

}  // namespace

// Only the settings are visited. The perk copies, modifiers and totals are built by Init and by
// purchases.
void PerkManager::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(unavailableIDList);
  ORV_FIELD(enableSave);
  ORV_FIELD(enableLoad);
}

void PerkManager::Awake() {
  // A copy of a manager that was already set up stays idle.
  if (init) SetEnabled(false);
}

void PerkManager::Init() {
  // A second call must not run the rest: it would clear the totals and replay the stored perks
  // over a game in progress.
  if (init) return;
  init = true;
  // The first manager to be set up keeps the role. The later one leaves before touching its lists
  // or the stored progress.
  if (instance && instance.get() != this) {
    Log::Warning("a second perk manager in the level stays idle", gameObject());
    SetEnabled(false);
    return;
  }
  instance = this;
  // Perks are cloned because buying changes them: the purchased flag, the count and the
  // prerequisites. The database entries keep their original state for the next level.
  availableIDList.clear();
  perkList.clear();
  for (Perk* p : Orvan::GetPerkDBList()) {
    if (!p || Contains(unavailableIDList, p->ID)) continue;
    perkList.push_back(p->Clone());
    availableIDList.push_back(p->ID);
  }
  // The totals must be cleared before the stored purchases are replayed below, or the restored
  // bonuses would be lost.
  globalTowerModifier = emptyTowerModifier = PerkTowerModifier{};
  globalAbilityModifier = emptyAbilityModifier = PerkAbilityModifier{};
  globalFPSWeaponModifier = emptyFPSWeaponModifier = PerkFPSWeaponModifier{};

  // Resource bonuses are matched by position, so each list gets one slot for each resource,
  // starting at 0.
  size_t n = static_cast<size_t>(ResourceManager::GetResourceCount());
  for (auto* list : {&rscRegen, &rscGain, &rscCreepKilledGain, &rscWaveClearedGain, &rscRscTowerGain})
    list->assign(n, 0.0f);
  // Costs and amounts may have been written for a different number of resources; after this, index
  // i means the same resource in each of the lists.
  for (Perk& p : perkList) {
    PadOrTrim(p.cost, n);
    PadOrTrim(p.valueRscList, n);
  }
  Log::Message("mod repetable perk", gameObject());

  // Needs the finished perkList and the cleared totals: it fetches only ids, and the loop below
  // turns them into effects.
  LoadPurchasedPerk();
  // Bought in an earlier level or run: applied again without paying, in list order.
  std::vector<int> stored = purchasedIDList;
  // Walks the perks, not the stored ids, so an id excluded by unavailableIDList has no effect in
  // this level but stays in purchasedIDList and is kept by later saves. Looping over a copy of the
  // ids keeps the test independent of changes that purchases make to the list.
  for (Perk& p : perkList)
    if (Contains(stored, p.ID)) _PurchasePerk(p, false);
}

// Only fills purchasedIDList; nothing is applied here. A missing key reads as -1 and is skipped,
// and a repeated id is taken once, so stored 5, 5, 7 gives {5, 7}.
void PerkManager::LoadPurchasedPerk() {
  if (!enableLoad) return;
  int count = StoredCount();
  for (int i = 0; i < count; ++i) {
    int id = Preferences::GetInt(IdKey(i), -1);
    if (id >= 0 && !Contains(purchasedIDList, id)) purchasedIDList.push_back(id);
  }
}

// Writes the whole list each time, with the count and the numbered keys together, so the two agree
// after each purchase.
void PerkManager::SavePurchasedPerk() {
  if (!enableSave) return;
  Preferences::SetInt(kCountKey, static_cast<int>(purchasedIDList.size()));
  for (size_t i = 0; i < purchasedIDList.size(); ++i) Preferences::SetInt(IdKey(static_cast<int>(i)), purchasedIDList[i]);
}

void PerkManager::ClearProgress() {
  // The count has to be read before its key is deleted, since it tells which id keys exist. Only
  // the stored progress goes; purchases already applied in the running level remain.
  int count = StoredCount();
  for (int i = 0; i < count; ++i) Preferences::DeleteKey(IdKey(i));
  Preferences::DeleteKey(kCountKey);
}

int PerkManager::GetPerkPoint() { return instance ? instance->perkPoint : 0; }

std::vector<Perk>& PerkManager::GetPerkList() {
  static std::vector<Perk> none;
  if (!instance) {
    none.clear();
    return none;
  }
  return instance->perkList;
}

// The result points into perkList, so what the caller changes through it is the level's copy. Null
// when the id is not in the list or there is no manager.
Perk* PerkManager::GetPerk(int perkID) {
  for (Perk& p : GetPerkList())
    if (p.ID == perkID) return &p;
  return nullptr;
}

// An unknown id gets a message of its own, so "" still means that the perk exists and can be
// bought.
std::string PerkManager::IsPerkAvailable(int perkID) {
  const Perk* p = GetPerk(perkID);
  if (!p) return fmt::format("PerkID doesnt correspond to any perk in the list   {}", perkID);
  return p->IsAvailable();
}

bool PerkManager::IsPerkPurchased(int perkID) {
  const Perk* p = GetPerk(perkID);
  return p && p->purchased;
}

std::string PerkManager::PurchasePerk(int perkID, bool useRsc) {
  Perk* p = GetPerk(perkID);
  if (!p) return "PerkID doesnt correspond to any perk in the list";
  // instance needs no test here: GetPerk finds a perk only when there is a manager.
  return instance->_PurchasePerk(*p, useRsc);
}

// The object passed in is the one that gets marked, so it should be an entry of GetPerkList; with
// a separate copy the list's own entry would stay unmarked.
std::string PerkManager::PurchasePerk(Perk* perk, bool useRsc) {
  if (!instance || !perk) return "PerkID doesnt correspond to any perk in the list";
  return instance->_PurchasePerk(*perk, useRsc);
}

// The single path for buying and for replaying stored perks. Like Perk::Purchase it does not test
// IsAvailable, which is what lets the replay work in any order of prerequisites. A refusal returns
// before anything is recorded, announced or applied.
std::string PerkManager::_PurchasePerk(Perk& perk, bool useRsc) {
  std::string msg = perk.Purchase(useRsc);
  if (!msg.empty()) return msg;
  // A repeatable perk comes through here on each purchase, but its id is listed once.
  if (!Contains(purchasedIDList, perk.ID)) purchasedIDList.push_back(perk.ID);
  SavePurchasedPerk();
  // Listeners see the perk already marked and saved, but the prerequisites, the perk points and
  // the bonuses are still those from before the purchase.
  Orvan::OnPerkPurchased(&perk);
  // A perk waiting for {3, 7} is left with {7} once 3 is bought, and an empty list no longer
  // blocks it in IsAvailable. Perks already bought are passed over, as their prerequisites no
  // longer matter.
  for (Perk& q : perkList) {
    if (q.purchased || q.prereq.empty()) continue;
    auto it = std::find(q.prereq.begin(), q.prereq.end(), perk.ID);
    if (it != q.prereq.end()) q.prereq.erase(it);
  }
  // Each successful purchase earns one point, replayed ones included, so the points needed by
  // minPerkPoint build up again when a level starts.
  ++perkPoint;
  Orvan::OnPerkPoint();
  ApplyPerkEffect(perk);
  return "";
}

// Adds the perk's effect on top of what is there, with no check for an earlier application. Call
// it once for each purchase; a repeatable perk bought twice counts twice.
void PerkManager::ApplyPerkEffect(const Perk& perk) {
  // The three unlocking types use only the first id; the types for specific items go through the
  // whole list in AddToNamed.
  int item = perk.itemIDList.empty() ? -1 : perk.itemIDList[0];
  auto addEach = [](std::vector<float>& to, const std::vector<float>& from) {
    // Stops at the shorter list, so a list of an unexpected length cannot write past the end.
    for (size_t i = 0; i < to.size() && i < from.size(); ++i) to[i] += from[i];
  };
  switch (perk.type) {
    case _PerkType::NewTower:
      Unlock(Orvan::GetDBTower(item), unlockedTowerList, &BuildManager::AddNewTower, "tower", perk);
      break;
    case _PerkType::NewAbility:
      Unlock(Orvan::GetDBAbility(item), unlockedAbilityList, &AbilityManager::AddNewAbility, "ability", perk);
      break;
    case _PerkType::NewFPSWeapon:
      Unlock(Orvan::GetDBFpsWeapon(item), unlockedWeaponList, addNewWeapon, "weapon", perk);
      break;
    case _PerkType::GainLife:
      // The amount is drawn between value and valueAlt and loses its fraction: a draw of 3.7 gives
      // 3 lives.
      GameControl::GainLife(static_cast<int>(Random::Range(perk.value, perk.valueAlt)));
      break;
    case _PerkType::LifeCap:
      lifeCap += static_cast<int>(perk.value);
      // The amount is 0, as a higher cap grants no life of its own. The cap is raised first, so
      // that GetLifeCapModifier already answers the new value during this call.
      GameControl::GainLife(0);
      break;
    case _PerkType::LifeRegen: lifeRegen += perk.value; break;
    // Life bonuses are whole numbers, so the fraction is dropped on each purchase: two perks of
    // 1.5 add 2, not 3.
    case _PerkType::LifeWaveClearedBonus: lifeWaveClearedBonus += static_cast<int>(perk.value); break;
    case _PerkType::GainRsc: {
      RscValues gain;
      // A one-time payment in whole units, so fractions are dropped. The resource bonuses below
      // are running totals and keep theirs.
      for (float v : perk.valueRscList) gain.push_back(static_cast<int>(v));
      ResourceManager::GainResource(gain, nullptr, false);
      break;
    }
    case _PerkType::RscRegen: addEach(rscRegen, perk.valueRscList); break;
    case _PerkType::RscGain: addEach(rscGain, perk.valueRscList); break;
    case _PerkType::RscCreepKilledGain: addEach(rscCreepKilledGain, perk.valueRscList); break;
    case _PerkType::RscWaveClearedGain: addEach(rscWaveClearedGain, perk.valueRscList); break;
    case _PerkType::RscResourceTowerGain: addEach(rscRscTowerGain, perk.valueRscList); break;
    // The plain type raises the global modifier, which counts for each tower; the specific type
    // raises only the towers it names. Abilities and weapons below follow the same split.
    case _PerkType::Tower: ModifyTowerModifier(globalTowerModifier, perk); break;
    case _PerkType::TowerSpecific:
      AddToNamed(towerModifierList, &PerkTowerModifier::catalogID, perk, &PerkManager::ModifyTowerModifier);
      break;
    case _PerkType::Ability: ModifyAbilityModifier(globalAbilityModifier, perk); break;
    case _PerkType::AbilitySpecific:
      AddToNamed(abilityModifierList, &PerkAbilityModifier::abilityID, perk, &PerkManager::ModifyAbilityModifier);
      break;
    case _PerkType::FPSWeapon: ModifyFPSWeaponModifier(globalFPSWeaponModifier, perk); break;
    case _PerkType::FPSWeaponSpecific:
      AddToNamed(FPSWeaponModifierList, &PerkFPSWeaponModifier::catalogID, perk, &PerkManager::ModifyFPSWeaponModifier);
      break;
    case _PerkType::EnergyRegen: energyRegen += perk.value; break;
    case _PerkType::EnergyIncreaseCap: energyCap += perk.value; break;
    case _PerkType::EnergyCreepKilledBonus: energyCreepKilledBonus += perk.value; break;
    case _PerkType::EnergyWaveClearedBonus: energyWaveClearedBonus += perk.value; break;
  }
}

// Bonuses of several perks are added, not compounded: two of 0.1 make 0.2, not 0.21. Towers and
// weapons share this routine, and their damage bonus travels in damageMin, the field that the
// damage getters read.
void PerkManager::ModifyUnitStats(UnitStat& t, const UnitStat& s) {
  t.damageMin += s.damageMin;
  t.cooldown += s.cooldown;
  t.clipSize += s.clipSize;
  t.reloadDuration += s.reloadDuration;
  t.range += s.range;
  t.aoeRadius += s.aoeRadius;
  t.hit += s.hit;
  t.shieldBreak += s.shieldBreak;
  t.shieldPierce += s.shieldPierce;
  t.crit.chance += s.crit.chance;
  t.crit.dmgMultiplier += s.crit.dmgMultiplier;
  t.stun.chance += s.stun.chance;
  t.stun.duration += s.stun.duration;
  t.slow.duration += s.slow.duration;
  t.slow.slowMultiplier += s.slow.slowMultiplier;
  t.dot.duration += s.dot.duration;
  t.dot.interval += s.dot.interval;
  t.dot.value += s.dot.value;
  t.instantKill.chance += s.instantKill.chance;
  t.instantKill.HPThreshold += s.instantKill.HPThreshold;
}

void PerkManager::ModifyTowerModifier(PerkTowerModifier& m, const Perk& p) {
  m.HP += p.HP;
  m.HPRegen += p.HPRegen;
  m.HPStagger += p.HPStagger;
  m.shield += p.shield;
  m.shieldRegen += p.shieldRegen;
  m.shieldStagger += p.shieldStagger;
  m.buildCost += p.buildCost;
  m.upgradeCost += p.upgradeCost;
  ModifyUnitStats(m.stats, p.stats);
}

// Weapons take only the combat stats; the hit point, shield and cost fields of a perk do not reach
// them.
void PerkManager::ModifyFPSWeaponModifier(PerkFPSWeaponModifier& m, const Perk& p) { ModifyUnitStats(m.stats, p.stats); }

// Each duration a perk names feeds its own total: the effect's duration the ability duration
// bonus, the slow's and the damage-over-time's durations theirs.
void PerkManager::ModifyAbilityModifier(PerkAbilityModifier& m, const Perk& p) {
  m.cost += p.abCost;
  m.cooldown += p.abCooldown;
  m.aoeRadius += p.abAOERadius;
  AbilityEffect& e = m.effects;
  const AbilityEffect& s = p.effects;
  e.duration += s.duration;
  // GetAbilityDamage answers from damageMin and GetAbilityHPGain from HPGainMin, so a perk's bonus
  // for either has to be set in the minimum field.
  e.damageMin += s.damageMin;
  e.damageMax += s.damageMax;
  e.stunChance += s.stunChance;
  e.slow.slowMultiplier += s.slow.slowMultiplier;
  e.slow.duration += s.slow.duration;
  e.dot.duration += s.dot.duration;
  e.dot.interval += s.dot.interval;
  e.dot.value += s.dot.value;
  e.damageBuff += s.damageBuff;
  e.rangeBuff += s.rangeBuff;
  e.cooldownBuff += s.cooldownBuff;
  e.HPGainMin += s.HPGainMin;
  e.HPGainMax += s.HPGainMax;
}

// Accepts the result of TowerModifierExist directly: -1, or an index past the end, changes
// nothing. The two functions below treat their indices alike.
void PerkManager::ModifyTowerModifierInList(int i, const Perk& p) {
  if (i >= 0 && i < static_cast<int>(towerModifierList.size())) ModifyTowerModifier(towerModifierList[static_cast<size_t>(i)], p);
}
void PerkManager::ModifyAbilityModifierInList(int i, const Perk& p) {
  if (i >= 0 && i < static_cast<int>(abilityModifierList.size()))
    ModifyAbilityModifier(abilityModifierList[static_cast<size_t>(i)], p);
}
void PerkManager::ModifyFPSWeaponModifierInList(int i, const Perk& p) {
  if (i >= 0 && i < static_cast<int>(FPSWeaponModifierList.size()))
    ModifyFPSWeaponModifier(FPSWeaponModifierList[static_cast<size_t>(i)], p);
}

// Returns a copy of the list, so a caller can loop over it while a purchase unlocks more; towers
// unlocked later do not appear in it.
std::vector<Ref<UnitTower>> PerkManager::GetUnlockedTowerList() {
  return instance ? instance->unlockedTowerList : std::vector<Ref<UnitTower>>{};
}
std::vector<Ability*> PerkManager::GetUnlockedAbilityList() {
  return instance ? instance->unlockedAbilityList : std::vector<Ability*>{};
}
std::vector<Ref<FPSWeapon>> PerkManager::GetUnlockedWeaponList() {
  return instance ? instance->unlockedWeaponList : std::vector<Ref<FPSWeapon>>{};
}

int PerkManager::GetLifeCapModifier() { return instance ? instance->lifeCap : 0; }
float PerkManager::GetLifeRegenModifier() { return instance ? instance->lifeRegen : 0; }
int PerkManager::GetLifeWaveClearedModifier() { return instance ? instance->lifeWaveClearedBonus : 0; }
// Energy bonuses stay fractional, unlike the life cap and the life bonus for a cleared wave, which
// are whole numbers.
float PerkManager::GetEnergyRegenModifier() { return instance ? instance->energyRegen : 0; }
float PerkManager::GetEnergyCapModifier() { return instance ? instance->energyCap : 0; }
float PerkManager::GetEnergyCreepKilledModifier() { return instance ? instance->energyCreepKilledBonus : 0; }
float PerkManager::GetEnergyWaveClearedModifier() { return instance ? instance->energyWaveClearedBonus : 0; }

// The list has one entry for each resource once Init has run, but is empty without a manager, so
// check its size before indexing.
const std::vector<float>& PerkManager::GetRscRegen() { return ListOrEmpty(&PerkManager::rscRegen); }
const std::vector<float>& PerkManager::GetRscGain() { return ListOrEmpty(&PerkManager::rscGain); }
const std::vector<float>& PerkManager::GetRscCreepKilled() { return ListOrEmpty(&PerkManager::rscCreepKilledGain); }
const std::vector<float>& PerkManager::GetRscWaveCleared() { return ListOrEmpty(&PerkManager::rscWaveClearedGain); }
const std::vector<float>& PerkManager::GetRscTowerGain() { return ListOrEmpty(&PerkManager::rscRscTowerGain); }

// Searches by catalogID and returns a position in towerModifierList, not an id. -1 means that no
// perk has named this tower, so only the global bonus applies.
int PerkManager::TowerModifierExist(int id) const {
  for (size_t i = 0; i < towerModifierList.size(); ++i)
    if (towerModifierList[i].catalogID == id) return static_cast<int>(i);
  return -1;
}
int PerkManager::AbilityModifierExist(int id) const {
  for (size_t i = 0; i < abilityModifierList.size(); ++i)
    if (abilityModifierList[i].abilityID == id) return static_cast<int>(i);
  return -1;
}
int PerkManager::FPSWeaponModifierExist(int id) const {
  for (size_t i = 0; i < FPSWeaponModifierList.size(); ++i)
    if (FPSWeaponModifierList[i].catalogID == id) return static_cast<int>(i);
  return -1;
}

// Returns the tower's own part, without the global one. The reference may point into
// towerModifierList, which can move when a perk names a new tower, so do not keep it across a
// purchase.
const PerkTowerModifier& PerkManager::GetTowerModifier(int id) {
  PerkManager* m = instance.get();
  if (!m) return kNoTowerModifier;
  int i = m->TowerModifierExist(id);
  return i >= 0 ? m->towerModifierList[static_cast<size_t>(i)] : m->emptyTowerModifier;
}
// The same lookup by abilityID, and the same limit on how long the reference may be kept.
const PerkAbilityModifier& PerkManager::GetAbilityModifier(int id) {
  PerkManager* m = instance.get();
  if (!m) return kNoAbilityModifier;
  int i = m->AbilityModifierExist(id);
  return i >= 0 ? m->abilityModifierList[static_cast<size_t>(i)] : m->emptyAbilityModifier;
}
const PerkFPSWeaponModifier& PerkManager::GetFPSWeaponModifier(int id) {
  PerkManager* m = instance.get();
  if (!m) return kNoWeaponModifier;
  int i = m->FPSWeaponModifierExist(id);
  return i >= 0 ? m->FPSWeaponModifierList[static_cast<size_t>(i)] : m->emptyFPSWeaponModifier;
}


// From here on each getter picks one field and lets the sum helper add the global and the specific
// part. The lambdas are generic, but within one helper both parts have the same modifier type.
float PerkManager::GetTowerHP(int id) { return TowerSum(id, [](const auto& m) { return m.HP; }); }
float PerkManager::GetTowerHPRegen(int id) { return TowerSum(id, [](const auto& m) { return m.HPRegen; }); }
float PerkManager::GetTowerHPStagger(int id) { return TowerSum(id, [](const auto& m) { return m.HPStagger; }); }
float PerkManager::GetTowerShield(int id) { return TowerSum(id, [](const auto& m) { return m.shield; }); }
float PerkManager::GetTowerShieldRegen(int id) { return TowerSum(id, [](const auto& m) { return m.shieldRegen; }); }
float PerkManager::GetTowerShieldStagger(int id) { return TowerSum(id, [](const auto& m) { return m.shieldStagger; }); }
float PerkManager::GetTowerBuildCost(int id) { return TowerSum(id, [](const auto& m) { return m.buildCost; }); }
float PerkManager::GetTowerUpgradeCost(int id) { return TowerSum(id, [](const auto& m) { return m.upgradeCost; }); }
float PerkManager::GetTowerDamage(int id) { return TowerSum(id, [](const auto& m) { return m.stats.damageMin; }); }
float PerkManager::GetTowerCD(int id) { return TowerSum(id, [](const auto& m) { return m.stats.cooldown; }); }
float PerkManager::GetTowerClipSize(int id) { return TowerSum(id, [](const auto& m) { return m.stats.clipSize; }); }
float PerkManager::GetTowerReloadDuration(int id) { return TowerSum(id, [](const auto& m) { return m.stats.reloadDuration; }); }
float PerkManager::GetTowerRange(int id) { return TowerSum(id, [](const auto& m) { return m.stats.range; }); }
float PerkManager::GetTowerAOERadius(int id) { return TowerSum(id, [](const auto& m) { return m.stats.aoeRadius; }); }
float PerkManager::GetTowerHit(int id) { return TowerSum(id, [](const auto& m) { return m.stats.hit; }); }
float PerkManager::GetTowerDodge(int) { return 0; }
float PerkManager::GetTowerCritChance(int id) { return TowerSum(id, [](const auto& m) { return m.stats.crit.chance; }); }
float PerkManager::GetTowerCritMultiplier(int id) { return TowerSum(id, [](const auto& m) { return m.stats.crit.dmgMultiplier; }); }
float PerkManager::GetTowerShieldBreakMultiplier(int id) { return TowerSum(id, [](const auto& m) { return m.stats.shieldBreak; }); }
float PerkManager::GetTowerShieldPierceMultiplier(int id) { return TowerSum(id, [](const auto& m) { return m.stats.shieldPierce; }); }
// Chance and duration are summed separately, so perks that raise only one of them combine freely.
Stun PerkManager::GetTowerStunMultiplier(int id) {
  return Stun(TowerSum(id, [](const auto& m) { return m.stats.stun.chance; }),
              TowerSum(id, [](const auto& m) { return m.stats.stun.duration; }));
}
Slow PerkManager::GetTowerSlowMultiplier(int id) {
  return Slow(TowerSum(id, [](const auto& m) { return m.stats.slow.slowMultiplier; }),
              TowerSum(id, [](const auto& m) { return m.stats.slow.duration; }));
}
// The values are bonuses, not a working damage-over-time effect; ModifyDotWithPerkBonus applies
// them to a base.
Dot PerkManager::GetTowerDotMultiplier(int id) {
  return Dot(TowerSum(id, [](const auto& m) { return m.stats.dot.duration; }),
             TowerSum(id, [](const auto& m) { return m.stats.dot.interval; }),
             TowerSum(id, [](const auto& m) { return m.stats.dot.value; }));
}
InstantKill PerkManager::GetTowerInstantKillMultiplier(int id) {
  return InstantKill(TowerSum(id, [](const auto& m) { return m.stats.instantKill.chance; }),
                     TowerSum(id, [](const auto& m) { return m.stats.instantKill.HPThreshold; }));
}

// Damage comes from damageMin, as for towers, because both are filled by ModifyUnitStats.
float PerkManager::GetFPSWeaponDamage(int id) { return WeaponSum(id, [](const auto& m) { return m.stats.damageMin; }); }
float PerkManager::GetFPSWeaponCD(int id) { return WeaponSum(id, [](const auto& m) { return m.stats.cooldown; }); }
float PerkManager::GetFPSWeaponClipSize(int id) { return WeaponSum(id, [](const auto& m) { return m.stats.clipSize; }); }
float PerkManager::GetFPSWeaponReloadDuration(int id) { return WeaponSum(id, [](const auto& m) { return m.stats.reloadDuration; }); }
float PerkManager::GetFPSWeaponAOERadius(int id) { return WeaponSum(id, [](const auto& m) { return m.stats.aoeRadius; }); }
float PerkManager::GetFPSWeaponShieldBreak(int id) { return WeaponSum(id, [](const auto& m) { return m.stats.shieldBreak; }); }
float PerkManager::GetFPSWeaponShieldPierce(int id) { return WeaponSum(id, [](const auto& m) { return m.stats.shieldPierce; }); }
float PerkManager::GetFPSWeaponCritChance(int id) { return WeaponSum(id, [](const auto& m) { return m.stats.crit.chance; }); }
float PerkManager::GetFPSWeaponCritMultiplier(int id) { return WeaponSum(id, [](const auto& m) { return m.stats.crit.dmgMultiplier; }); }
Stun PerkManager::GetFPSWeaponStunMultiplier(int id) {
  return Stun(WeaponSum(id, [](const auto& m) { return m.stats.stun.chance; }),
              WeaponSum(id, [](const auto& m) { return m.stats.stun.duration; }));
}
Slow PerkManager::GetFPSWeaponSlowMultiplier(int id) {
  return Slow(WeaponSum(id, [](const auto& m) { return m.stats.slow.slowMultiplier; }),
              WeaponSum(id, [](const auto& m) { return m.stats.slow.duration; }));
}
Dot PerkManager::GetFPSWeaponDotMultiplier(int id) {
  return Dot(WeaponSum(id, [](const auto& m) { return m.stats.dot.duration; }),
             WeaponSum(id, [](const auto& m) { return m.stats.dot.interval; }),
             WeaponSum(id, [](const auto& m) { return m.stats.dot.value; }));
}
InstantKill PerkManager::GetFPSWeaponInstantKillMultiplier(int id) {
  return InstantKill(WeaponSum(id, [](const auto& m) { return m.stats.instantKill.chance; }),
                     WeaponSum(id, [](const auto& m) { return m.stats.instantKill.HPThreshold; }));
}

float PerkManager::GetAbilityCost(int id) { return AbilitySum(id, [](const auto& m) { return m.cost; }); }
float PerkManager::GetAbilityCooldown(int id) { return AbilitySum(id, [](const auto& m) { return m.cooldown; }); }
float PerkManager::GetAbilityAOERadius(int id) { return AbilitySum(id, [](const auto& m) { return m.aoeRadius; }); }
// This is the duration of the effect itself; those of the slow and the damage over time come from
// the two getters at the end of this group.
float PerkManager::GetAbilityDuration(int id) { return AbilitySum(id, [](const auto& m) { return m.effects.duration; }); }
float PerkManager::GetAbilityDamage(int id) { return AbilitySum(id, [](const auto& m) { return m.effects.damageMin; }); }
float PerkManager::GetAbilityStunChance(int id) { return AbilitySum(id, [](const auto& m) { return m.effects.stunChance; }); }
float PerkManager::GetAbilityDamageBuff(int id) { return AbilitySum(id, [](const auto& m) { return m.effects.damageBuff; }); }
float PerkManager::GetAbilityRangeBuff(int id) { return AbilitySum(id, [](const auto& m) { return m.effects.rangeBuff; }); }
float PerkManager::GetAbilityCooldownBuff(int id) { return AbilitySum(id, [](const auto& m) { return m.effects.cooldownBuff; }); }
float PerkManager::GetAbilityHPGain(int id) { return AbilitySum(id, [](const auto& m) { return m.effects.HPGainMin; }); }
Slow PerkManager::GetAbilitySlowMultiplier(int id) {
  return Slow(AbilitySum(id, [](const auto& m) { return m.effects.slow.slowMultiplier; }),
              AbilitySum(id, [](const auto& m) { return m.effects.slow.duration; }));
}
Dot PerkManager::GetAbilityDotMultiplier(int id) {
  return Dot(AbilitySum(id, [](const auto& m) { return m.effects.dot.duration; }),
             AbilitySum(id, [](const auto& m) { return m.effects.dot.interval; }),
             AbilitySum(id, [](const auto& m) { return m.effects.dot.value; }));
}

// Scales a base stun by the bonuses of item id, where type 0 means a tower and 1 a weapon. Any
// other type leaves m at zero, so the factors are 1 and the stun comes back unchanged. A base
// chance of 0.2 with a bonus of 0.5 gives 0.2 * 1.5 = 0.3.
Stun PerkManager::ModifyStunWithPerkBonus(Stun stun, int id, int type) {
  Stun m(0, 0);
  if (type == 0) m = GetTowerStunMultiplier(id);
  else if (type == 1) m = GetFPSWeaponStunMultiplier(id);
  stun.chance *= 1 + m.chance;
  stun.duration *= 1 + m.duration;
  return stun;
}
// Type 2 stands for an ability here. The multiplier shrinks while the duration grows: 0.5 with a
// bonus of 0.2 gives 0.5 * 0.8 = 0.4, and 2 seconds with a bonus of 0.5 give 3.
Slow PerkManager::ModifySlowWithPerkBonus(Slow slow, int id, int type) {
  Slow m(0, 0);
  if (type == 0) m = GetTowerSlowMultiplier(id);
  else if (type == 1) m = GetFPSWeaponSlowMultiplier(id);
  else if (type == 2) m = GetAbilitySlowMultiplier(id);
  slow.slowMultiplier *= 1 - m.slowMultiplier;  // a bonus makes the slow stronger
  slow.duration *= 1 + m.duration;
  return slow;
}
// Duration and value are scaled, each by its own bonus; the interval is handed back as given. The
// argument is a copy, so the caller's base stays intact for the next call.
Dot PerkManager::ModifyDotWithPerkBonus(Dot dot, int id, int type) {
  Dot m(0, 0, 0);
  if (type == 0) m = GetTowerDotMultiplier(id);
  else if (type == 1) m = GetFPSWeaponDotMultiplier(id);
  else if (type == 2) m = GetAbilityDotMultiplier(id);
  dot.duration *= 1 + m.duration;
  dot.value *= 1 + m.value;
  return dot;
}
// Both the chance and the hit point threshold grow with their bonuses: a threshold of 0.1 with a
// bonus of 0.5 becomes 0.15. Types other than 0 and 1 return the input unchanged.
InstantKill PerkManager::ModifyInstantKillWithPerkBonus(InstantKill instKill, int id, int type) {
  InstantKill m(0, 0);
  if (type == 0) m = GetTowerInstantKillMultiplier(id);
  else if (type == 1) m = GetFPSWeaponInstantKillMultiplier(id);
  instKill.chance *= 1 + m.chance;
  instKill.HPThreshold *= 1 + m.HPThreshold;
  return instKill;
}

}  // namespace orvan
