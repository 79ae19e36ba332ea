/*
 * Works out what one attack does and stores the result in the attack itself. Process picks the
 * source, ReadSource copies its values into one common form, and Resolve combines them with the
 * target's state to set the flags, the damage shares and the effects. The target is read but not
 * changed here. Resolve leaves early on a miss or a kill, so fields set further down then keep
 * their defaults.
 */
#include "units/attack_instance.h"

#include <algorithm>

#include "firstperson/fps_weapon.h"
#include "units/damage_table.h"
#include "units/unit.h"

namespace orvan {

AttackInstance::AttackInstance(Unit* sUnit, Unit* tUnit) : srcUnit(sUnit), tgtUnit(tUnit) {}

namespace {
// Units and weapons answer the same questions under the same names.
template <class Src>
AttackInstance::SourceValues ReadCommon(const Src& src) {
  AttackInstance::SourceValues s;
  s.instantKill = src.GetInstantKill();
  s.damageMin = src.GetDamageMin();
  s.damageMax = src.GetDamageMax();
  s.shootPointCount = src.GetShootPointCount();
  s.critChance = src.GetCritChance();
  s.critMultiplier = src.GetCritMultiplier();
  s.damageType = src.damageType;
  s.shieldPierce = src.GetShieldPierce();
  s.damageShieldOnly = src.DamageShieldOnly();
  s.shieldBreak = src.GetShieldBreak();
  s.stun = src.GetStun();
  s.slow = src.GetSlow();
  s.dot = src.GetDot();
  return s;
}
}  // namespace

AttackInstance::SourceValues AttackInstance::ReadSource(const Unit& src) {
  SourceValues s = ReadCommon(src);
  s.hit = src.GetHit();
  return s;
}

AttackInstance::SourceValues AttackInstance::ReadSource(const FPSWeapon& src) {
  SourceValues s = ReadCommon(src);
  s.canMiss = false;  // a weapon has no hit chance
  return s;
}

void AttackInstance::Process() {
  // The flag is set before source and target are looked at, so both must be in place before the
  // first call. Later calls leave the outcome as it is.
  if (processed) return;
  processed = true;
  Unit* tgt = tgtUnit.get();
  // A unit source takes precedence; the weapon is consulted only when there is no unit.
  if (Unit* src = srcUnit.get()) {
    if (!tgt) return;
    if (src->GetHit() <= 0)
      Log::Warning("Attacking unit (" + src->unitName + ") has default hitChance of 0%, is this intended?", src->objectId());
    Resolve(ReadSource(*src), *tgt);
  } else if (FPSWeapon* w = srcWeapon.get()) {
    if (tgt) Resolve(ReadSource(*w), *tgt);
  }
}

void AttackInstance::Resolve(const SourceValues& s, Unit& tgt) {
  // Draws, in order: hit, [instant kill], damage, critical, shield pierce, shield break, [stun].
  if (s.canMiss) {
    // A hit of 0.9 against a dodge of 0.2 gives 0.7, so rolls above 0.7 miss.
    float hitChance = std::clamp(s.hit - tgt.GetDodge(), 0.0f, 1.0f);
    if (Random::Value() > hitChance) {
      missed = true;
      return;
    }
  }

  // The threshold is a share of full health: 50 of 200 HP meets 0.25. The roll is drawn only below
  // or at it, and success bypasses armour and shield.
  if (tgt.HP / tgt.GetFullHP() <= s.instantKill.HPThreshold) {
    if (Random::Value() < s.instantKill.chance) {
      damage = tgt.HP;
      damageHP = tgt.HP;
      instantKill = true;
      destroy = true;
      return;
    }
  }

  damage = Random::Range(s.damageMin, s.damageMax);
  // A volley from n shoot points carries n equal parts of one roll.
  damage /= static_cast<float>(std::max(1, s.shootPointCount));

  // Immunity uses a chance no roll can meet rather than skipping the roll, so the sequence of
  // later draws stays the same.
  float crit = tgt.immuneToCrit ? -1.0f : s.critChance;
  if (Random::Value() < crit) {
    critical = true;
    // The multiplier is a bonus on top: 0.5 turns 10 damage into 15.
    damage += damage * s.critMultiplier;
  }

  damage *= DamageTable::GetModifier(tgt.armorType, s.damageType);

  // The shield absorbs first: 30 damage on a shield of 20 leaves 10 for HP.
  if (damage >= tgt.shield) {
    damageShield = tgt.shield;
    damageHP = damage - tgt.shield;
  } else {
    damageHP = 0;
    damageShield = damage;
  }

  // Piercing moves the shield's share to HP, so a split of 20 and 10 becomes 0 and 30.
  if (Random::Value() < s.shieldPierce && damageShield > 0) {
    damageHP += damageShield;
    damageShield = 0;
    pierceShield = true;
  }

  if (s.damageShieldOnly) damageHP = 0;

  if (damageHP >= tgt.HP) {
    destroy = true;
    return;
  }

  if (Random::Value() < s.shieldBreak && tgt.defaultShield > 0) breakShield = true;

  stunned = s.stun.IsApplicable() && !tgt.immuneToStun;
  slowed = s.slow.IsValid() && !tgt.immuneToSlow;
  // This is the total over the whole duration: 4 / 0.5 * 3 = 24. An all-zero dot gives 0 / 0,
  // which is NaN and compares false, so it adds no effect.
  dotted = s.dot.duration / s.dot.interval * s.dot.value > 0;

  if (stunned) stun = s.stun.Clone();
  if (slowed) slow = s.slow.Clone();
  if (dotted) dot = s.dot.Clone();
}

}  // namespace orvan
