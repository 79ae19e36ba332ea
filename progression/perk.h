// One perk the player can buy: what it costs, when it may be bought, and what it unlocks or
// raises. What a bought perk does is applied by the perk manager.
#pragma once

#include <string>
#include <vector>

#include "core/orvan_item.h"
#include "progression/ability_effect.h"
#include "progression/perk_tower_modifier.h"
#include "units/unit_stat.h"

namespace orvan {

enum class _PerkType : int {
  NewTower = 0,
  NewAbility = 1,
  NewFPSWeapon = 2,
  GainLife = 3,
  LifeCap = 4,
  LifeRegen = 5,
  LifeWaveClearedBonus = 6,
  GainRsc = 7,
  RscRegen = 8,
  RscGain = 9,
  RscCreepKilledGain = 10,
  RscWaveClearedGain = 11,
  RscResourceTowerGain = 12,
  Tower = 13,
  TowerSpecific = 14,
  Ability = 15,
  AbilitySpecific = 16,
  FPSWeapon = 17,
  FPSWeaponSpecific = 18,
  EnergyRegen = 19,
  EnergyIncreaseCap = 20,
  EnergyCreepKilledBonus = 21,
  EnergyWaveClearedBonus = 22,
};

struct Perk : OrvanItem {
  std::string iconUnavailable;
  std::string iconPurchased;
  bool repeatable = false;
  bool purchased = false;
  int purchasedCount = 0;
  _PerkType type = _PerkType::NewTower;
  RscValues cost;
  int minLevel = 1;
  int minWave = 0;
  int minPerkPoint = 0;
  std::vector<int> prereq;  // ids still missing: shrinks as they are bought
  std::vector<int> itemIDList;
  int itemID = 0;
  float value = 0;
  float valueAlt = 0;
  std::vector<float> valueRscList;
  UnitStat stats = ZeroBonusStat();
  AbilityEffect effects;
  float HP = 0, HPRegen = 0, HPStagger = 0;
  float shield = 0, shieldRegen = 0, shieldStagger = 0;
  float buildCost = 0, upgradeCost = 0;
  float abCost = 0, abCooldown = 0, abAOERadius = 0;
  std::string desp;

  void DescribeFields(FieldVisitor& v);

  // Every list and record is a value member, so a copy is already deep.
  Perk Clone() const { return *this; }
  RscValues& GetCost() { return cost; }
  // "" when the perk can be bought now, else the reason shown to the player.
  std::string IsAvailable() const;
  // Pays (when useRsc) and marks the perk bought; does not test IsAvailable.
  std::string Purchase(bool useRsc = true);
};

}  // namespace orvan

ORV_ENUM_NAMES(orvan::_PerkType,
               ({"NewTower", "NewAbility", "NewFPSWeapon", "GainLife", "LifeCap", "LifeRegen", "LifeWaveClearedBonus",
                 "GainRsc", "RscRegen", "RscGain", "RscCreepKilledGain", "RscWaveClearedGain", "RscResourceTowerGain",
                 "Tower", "TowerSpecific", "Ability", "AbilitySpecific", "FPSWeapon", "FPSWeaponSpecific",
                 "EnergyRegen", "EnergyIncreaseCap", "EnergyCreepKilledBonus", "EnergyWaveClearedBonus"}),
               ({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}));
