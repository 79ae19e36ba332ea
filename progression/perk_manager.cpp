#include "progression/perk_manager.h"

#include "firstperson/fps_weapon.h"
#include "progression/ability.h"
#include "units/unit_tower.h"

namespace orvan {

namespace {

// Every per-item bonus is the global part plus the item's own part (or the empty modifier's).
template <class F>
float TowerSum(int id, F f) {
  PerkManager* m = PerkManager::instance.get();
  if (!m) return 0;
  return f(m->globalTowerModifier) + f(PerkManager::GetTowerModifier(id));
}
template <class F>
float WeaponSum(int id, F f) {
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

const PerkTowerModifier kNoTowerModifier{};
const PerkAbilityModifier kNoAbilityModifier{};
const PerkFPSWeaponModifier kNoWeaponModifier{};

std::vector<float> CopyOrEmpty(std::vector<float> PerkManager::*list) {
  PerkManager* m = PerkManager::instance.get();
  return m ? m->*list : std::vector<float>{};
}

}  // namespace

void PerkManager::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(unavailableIDList);
  ORV_FIELD(enableSave);
  ORV_FIELD(enableLoad);
}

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
float PerkManager::GetEnergyRegenModifier() { return instance ? instance->energyRegen : 0; }
float PerkManager::GetEnergyCapModifier() { return instance ? instance->energyCap : 0; }
float PerkManager::GetEnergyCreepKilledModifier() { return instance ? instance->energyCreepKilledBonus : 0; }
float PerkManager::GetEnergyWaveClearedModifier() { return instance ? instance->energyWaveClearedBonus : 0; }

std::vector<float> PerkManager::GetRscRegen() { return CopyOrEmpty(&PerkManager::rscRegen); }
std::vector<float> PerkManager::GetRscGain() { return CopyOrEmpty(&PerkManager::rscGain); }
std::vector<float> PerkManager::GetRscCreepKilled() { return CopyOrEmpty(&PerkManager::rscCreepKilledGain); }
std::vector<float> PerkManager::GetRscWaveCleared() { return CopyOrEmpty(&PerkManager::rscWaveClearedGain); }
std::vector<float> PerkManager::GetRscTowerGain() { return CopyOrEmpty(&PerkManager::rscRscTowerGain); }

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

const PerkTowerModifier& PerkManager::GetTowerModifier(int id) {
  PerkManager* m = instance.get();
  if (!m) return kNoTowerModifier;
  int i = m->TowerModifierExist(id);
  return i >= 0 ? m->towerModifierList[static_cast<size_t>(i)] : m->emptyTowerModifier;
}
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
Stun PerkManager::GetTowerStunMultiplier(int id) {
  return Stun(TowerSum(id, [](const auto& m) { return m.stats.stun.chance; }),
              TowerSum(id, [](const auto& m) { return m.stats.stun.duration; }));
}
Slow PerkManager::GetTowerSlowMultiplier(int id) {
  return Slow(TowerSum(id, [](const auto& m) { return m.stats.slow.slowMultiplier; }),
              TowerSum(id, [](const auto& m) { return m.stats.slow.duration; }));
}
Dot PerkManager::GetTowerDotMultiplier(int id) {
  return Dot(TowerSum(id, [](const auto& m) { return m.stats.dot.duration; }),
             TowerSum(id, [](const auto& m) { return m.stats.dot.interval; }),
             TowerSum(id, [](const auto& m) { return m.stats.dot.value; }));
}
InstantKill PerkManager::GetTowerInstantKillMultiplier(int id) {
  return InstantKill(TowerSum(id, [](const auto& m) { return m.stats.instantKill.chance; }),
                     TowerSum(id, [](const auto& m) { return m.stats.instantKill.HPThreshold; }));
}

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

Stun PerkManager::ModifyStunWithPerkBonus(Stun stun, int id, int type) {
  Stun m(0, 0);
  if (type == 0) m = GetTowerStunMultiplier(id);
  else if (type == 1) m = GetFPSWeaponStunMultiplier(id);
  stun.chance *= 1 + m.chance;
  stun.duration *= 1 + m.duration;
  return stun;
}
Slow PerkManager::ModifySlowWithPerkBonus(Slow slow, int id, int type) {
  Slow m(0, 0);
  if (type == 0) m = GetTowerSlowMultiplier(id);
  else if (type == 1) m = GetFPSWeaponSlowMultiplier(id);
  else if (type == 2) m = GetAbilitySlowMultiplier(id);
  slow.slowMultiplier *= 1 - m.slowMultiplier;  // a bonus makes the slow stronger
  slow.duration *= 1 + m.duration;
  return slow;
}
Dot PerkManager::ModifyDotWithPerkBonus(Dot dot, int id, int type) {
  Dot m(0, 0, 0);
  if (type == 0) m = GetTowerDotMultiplier(id);
  else if (type == 1) m = GetFPSWeaponDotMultiplier(id);
  else if (type == 2) m = GetAbilityDotMultiplier(id);
  dot.duration *= 1 + m.duration;
  dot.value *= 1 + m.value;
  return dot;
}
InstantKill PerkManager::ModifyInstantKillWithPerkBonus(InstantKill instKill, int id, int type) {
  InstantKill m(0, 0);
  if (type == 0) m = GetTowerInstantKillMultiplier(id);
  else if (type == 1) m = GetFPSWeaponInstantKillMultiplier(id);
  instKill.chance *= 1 + m.chance;
  instKill.HPThreshold *= 1 + m.HPThreshold;
  return instKill;
}

ORV_REGISTER_COMPONENT(PerkManager);

}  // namespace orvan
