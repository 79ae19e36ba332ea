// The level's perk manager: the perks offered, what has been bought, and the running bonus
// totals that towers, abilities, weapons and the economy ask for. Without a manager in the
// level every query answers a neutral value (0, an empty list, an all-zero record).
#pragma once

#include <string>
#include <vector>

#include "core/common.h"
#include "progression/perk.h"
#include "progression/perk_tower_modifier.h"
#include "units/unit_stat.h"

namespace orvan {

class UnitTower;
class FPSWeapon;
struct Ability;

class PerkManager : public Component {
  ORV_COMPONENT(PerkManager, Component)

  static inline Ref<PerkManager> instance;

  int perkPoint = 0;
  std::vector<int> unavailableIDList;
  std::vector<int> availableIDList;
  std::vector<int> purchasedIDList;
  std::vector<Perk> perkList;
  bool init = false;
  bool enableSave = false;
  bool enableLoad = false;

  std::vector<Ref<UnitTower>> unlockedTowerList;
  std::vector<Ability*> unlockedAbilityList;
  std::vector<Ref<FPSWeapon>> unlockedWeaponList;

  int lifeCap = 0;
  float lifeRegen = 0;
  int lifeWaveClearedBonus = 0;

  std::vector<float> rscRegen, rscGain, rscCreepKilledGain, rscWaveClearedGain, rscRscTowerGain;

  float energyRegen = 0, energyCap = 0, energyCreepKilledBonus = 0, energyWaveClearedBonus = 0;

  PerkTowerModifier globalTowerModifier, emptyTowerModifier;
  std::vector<PerkTowerModifier> towerModifierList;
  PerkAbilityModifier globalAbilityModifier, emptyAbilityModifier;
  std::vector<PerkAbilityModifier> abilityModifierList;
  PerkFPSWeaponModifier globalFPSWeaponModifier, emptyFPSWeaponModifier;
  std::vector<PerkFPSWeaponModifier> FPSWeaponModifierList;

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;

  // Level set-up (game control): the offered perks, then the stored ones applied again, free.
  void Init();
  void LoadPurchasedPerk();
  void SavePurchasedPerk();
  // Deletes the stored perk list; the running level keeps what it has.
  static void ClearProgress();

  static bool IsOn() { return static_cast<bool>(instance); }
  static int GetPerkPoint();
  static std::vector<Perk>& GetPerkList();
  static Perk* GetPerk(int perkID);
  static std::string IsPerkAvailable(int perkID);
  static bool IsPerkPurchased(int perkID);
  // "" on success, else the reason ("Purchased", "Insufficient Gold", an unknown id).
  static std::string PurchasePerk(int perkID, bool useRsc = true);
  static std::string PurchasePerk(Perk* perk, bool useRsc = true);
  std::string _PurchasePerk(Perk& perk, bool useRsc);

  // Who gets a first-person weapon a perk unlocks during play: the first-person controller
  // registers its AddNewWeapon here (it reads GetUnlockedWeaponList() when it sets up).
  using WeaponUnlockFn = void (*)(FPSWeapon*);
  static inline WeaponUnlockFn addNewWeapon = nullptr;

  // ---- accumulation: every bonus adds up, nothing is multiplied or capped ----
  static void ModifyUnitStats(UnitStat& target, const UnitStat& source);
  static void ModifyTowerModifier(PerkTowerModifier& m, const Perk& perk);
  static void ModifyAbilityModifier(PerkAbilityModifier& m, const Perk& perk);
  static void ModifyFPSWeaponModifier(PerkFPSWeaponModifier& m, const Perk& perk);
  void ModifyTowerModifierInList(int index, const Perk& perk);
  void ModifyAbilityModifierInList(int index, const Perk& perk);
  void ModifyFPSWeaponModifierInList(int index, const Perk& perk);

  // ---- unlocked items (a new empty list without manager) ----
  static std::vector<Ref<UnitTower>> GetUnlockedTowerList();
  static std::vector<Ability*> GetUnlockedAbilityList();
  static std::vector<Ref<FPSWeapon>> GetUnlockedWeaponList();

  // ---- level-wide values ----
  static int GetLifeCapModifier();
  static float GetLifeRegenModifier();
  static int GetLifeWaveClearedModifier();
  static float GetEnergyRegenModifier();
  static float GetEnergyCapModifier();
  static float GetEnergyCreepKilledModifier();
  static float GetEnergyWaveClearedModifier();

  // ---- resource multipliers (the manager's own lists; empty without manager) ----
  static const std::vector<float>& GetRscRegen();
  static const std::vector<float>& GetRscGain();
  static const std::vector<float>& GetRscCreepKilled();
  static const std::vector<float>& GetRscWaveCleared();
  static const std::vector<float>& GetRscTowerGain();

  // ---- modifier look-ups (the empty modifier when the item has none) ----
  static const PerkTowerModifier& GetTowerModifier(int id);
  static const PerkAbilityModifier& GetAbilityModifier(int id);
  static const PerkFPSWeaponModifier& GetFPSWeaponModifier(int id);
  int TowerModifierExist(int id) const;
  int AbilityModifierExist(int id) const;
  int FPSWeaponModifierExist(int id) const;

  // ---- per-tower bonuses: global part + the tower's own part ----
  static float GetTowerHP(int id);
  static float GetTowerHPRegen(int id);
  static float GetTowerHPStagger(int id);
  static float GetTowerShield(int id);
  static float GetTowerShieldRegen(int id);
  static float GetTowerShieldStagger(int id);
  static float GetTowerBuildCost(int id);
  static float GetTowerUpgradeCost(int id);
  static float GetTowerDamage(int id);
  static float GetTowerCD(int id);
  static float GetTowerClipSize(int id);
  static float GetTowerReloadDuration(int id);
  static float GetTowerRange(int id);
  static float GetTowerAOERadius(int id);
  static float GetTowerHit(int id);
  static float GetTowerDodge(int id);
  static float GetTowerCritChance(int id);
  static float GetTowerCritMultiplier(int id);
  static float GetTowerShieldBreakMultiplier(int id);
  static float GetTowerShieldPierceMultiplier(int id);
  static Stun GetTowerStunMultiplier(int id);
  static Slow GetTowerSlowMultiplier(int id);
  static Dot GetTowerDotMultiplier(int id);
  static InstantKill GetTowerInstantKillMultiplier(int id);

  // ---- per-weapon bonuses ----
  static float GetFPSWeaponDamage(int id);
  static float GetFPSWeaponCD(int id);
  static float GetFPSWeaponClipSize(int id);
  static float GetFPSWeaponReloadDuration(int id);
  static float GetFPSWeaponAOERadius(int id);
  static float GetFPSWeaponShieldBreak(int id);
  static float GetFPSWeaponShieldPierce(int id);
  static float GetFPSWeaponCritChance(int id);
  static float GetFPSWeaponCritMultiplier(int id);
  static Stun GetFPSWeaponStunMultiplier(int id);
  static Slow GetFPSWeaponSlowMultiplier(int id);
  static Dot GetFPSWeaponDotMultiplier(int id);
  static InstantKill GetFPSWeaponInstantKillMultiplier(int id);

  // ---- per-ability bonuses ----
  static float GetAbilityCost(int id);
  static float GetAbilityCooldown(int id);
  static float GetAbilityAOERadius(int id);
  static float GetAbilityDuration(int id);
  static float GetAbilityDamage(int id);
  static float GetAbilityStunChance(int id);
  static float GetAbilityDamageBuff(int id);
  static float GetAbilityRangeBuff(int id);
  static float GetAbilityCooldownBuff(int id);
  static float GetAbilityHPGain(int id);
  static Slow GetAbilitySlowMultiplier(int id);
  static Dot GetAbilityDotMultiplier(int id);

  // ---- effect adjusters: change the record passed in (the caller's own copy) and return it.
  // type: 0 tower, 1 first-person weapon, 2 ability.
  static Stun ModifyStunWithPerkBonus(Stun stun, int id, int type = 0);
  static Slow ModifySlowWithPerkBonus(Slow slow, int id, int type = 0);
  static Dot ModifyDotWithPerkBonus(Dot dot, int id, int type = 0);
  static InstantKill ModifyInstantKillWithPerkBonus(InstantKill instKill, int id, int type = 0);

 private:
  void ApplyPerkEffect(const Perk& perk);
};

}  // namespace orvan
