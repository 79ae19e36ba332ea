// The running totals in which the perk manager keeps bought stat bonuses: one record for all
// towers (abilities, weapons) and one per item that perks name.
#pragma once

#include "core/common.h"
#include "progression/ability_effect.h"
#include "units/unit_stat.h"

namespace orvan {

// A stat block whose bonus fields start at 0 (a plain UnitStat starts at playable values).
inline UnitStat ZeroBonusStat() {
  UnitStat s;
  s.damageMin = 0;
  s.damageMax = 0;
  s.cooldown = 0;
  s.clipSize = 0;
  s.reloadDuration = 0;
  s.range = 0;
  s.aoeRadius = 0;
  s.hit = 0;
  s.crit.chance = 0;
  s.crit.dmgMultiplier = 0;
  return s;
}

struct PerkTowerModifier {
  int catalogID = -1;
  float HP = 0, HPRegen = 0, HPStagger = 0;
  float shield = 0, shieldRegen = 0, shieldStagger = 0;
  float buildCost = 0, upgradeCost = 0;
  UnitStat stats = ZeroBonusStat();

  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(catalogID);
    ORV_FIELD(HP);
    ORV_FIELD(HPRegen);
    ORV_FIELD(HPStagger);
    ORV_FIELD(shield);
    ORV_FIELD(shieldRegen);
    ORV_FIELD(shieldStagger);
    ORV_FIELD(buildCost);
    ORV_FIELD(upgradeCost);
    ORV_FIELD(stats);
  }
};

struct PerkAbilityModifier {
  int abilityID = -1;
  float cost = 0, cooldown = 0, aoeRadius = 0;
  AbilityEffect effects;

  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(abilityID);
    ORV_FIELD(cost);
    ORV_FIELD(cooldown);
    ORV_FIELD(aoeRadius);
    ORV_FIELD(effects);
  }
};

struct PerkFPSWeaponModifier {
  int catalogID = -1;
  UnitStat stats = ZeroBonusStat();

  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(catalogID);
    ORV_FIELD(stats);
  }
};

}  // namespace orvan
