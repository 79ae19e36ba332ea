// One level of a unit's (or weapon's) combat abilities, and the small effect records that an
// attacker hands to its victim: critical hits, stun, slow, damage over time, instant kill, buffs.
// Records handed to another object are always copies (Clone).
#pragma once

#include <string>

#include "core/common.h"

namespace orvan {

class ShootObject;

struct Critical {
  float chance = 0;
  float dmgMultiplier = 0;  // a critical hit deals damage x (1 + dmgMultiplier)

  Critical() = default;
  Critical Clone() const { return *this; }
  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(chance);
    ORV_FIELD(dmgMultiplier);
  }
};

struct Stun {
  float chance = 0;
  float duration = 0;

  Stun() = default;
  Stun(float chance_, float duration_) : chance(chance_), duration(duration_) {}
  Stun Clone() const { return *this; }
  bool IsValid() const { return duration > 0 && chance > 0; }
  // Draws one number only when the stun lasts at all (the order of draws matters for replays).
  bool IsApplicable() const;
  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(chance);
    ORV_FIELD(duration);
  }
};

struct Slow {
  int effectID = 0;
  float duration = 0;
  float slowMultiplier = 1;  // movement factor while slowed (0.5 = half speed)

  Slow() = default;
  Slow(float slowMultiplier_, float duration_) : duration(duration_), slowMultiplier(slowMultiplier_) {}
  Slow Clone() const { return *this; }
  bool IsValid() const { return duration > 0 && slowMultiplier > 0; }
  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(effectID);
    ORV_FIELD(duration);
    ORV_FIELD(slowMultiplier);
  }
};

struct Dot {
  int effectID = 0;
  float duration = 0;
  float interval = 0;
  float value = 0;  // damage per tick

  Dot() = default;
  Dot(float duration_, float interval_, float value_) : duration(duration_), interval(interval_), value(value_) {}
  Dot Clone() const { return *this; }
  float GetTotalDamage() const { return duration / interval * value; }
  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(effectID);
    ORV_FIELD(duration);
    ORV_FIELD(interval);
    ORV_FIELD(value);
  }
};

struct InstantKill {
  float chance = 0;
  float HPThreshold = 0.3f;  // only while HP / full HP is at most this

  InstantKill() = default;
  InstantKill(float chance_, float HPThreshold_) : chance(chance_), HPThreshold(HPThreshold_) {}
  InstantKill Clone() const { return *this; }
  bool IsValid() const { return HPThreshold > 0 && chance > 0; }
  // No draw when the target is above the threshold.
  bool IsApplicable(float HP, float fullHP) const;
  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(chance);
    ORV_FIELD(HPThreshold);
  }
};

// Given by support units to the units in their range; every value adds to a modifier.
struct Buff {
  int effectID = 0;
  float damageBuff = 0;
  float cooldownBuff = 0;
  float rangeBuff = 0;
  float criticalBuff = 0;
  float hitBuff = 0;
  float dodgeBuff = 0;
  float regenHP = 0;  // hit points per second

  Buff() = default;
  Buff Clone() const { return *this; }
  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(effectID);
    ORV_FIELD(damageBuff);
    ORV_FIELD(cooldownBuff);
    ORV_FIELD(rangeBuff);
    ORV_FIELD(criticalBuff);
    ORV_FIELD(hitBuff);
    ORV_FIELD(dodgeBuff);
    ORV_FIELD(regenHP);
  }
};

struct UnitStat {
  float damageMin = 5;
  float damageMax = 6;
  float cooldown = 1;
  float clipSize = -1;       // first-person weapons only
  float reloadDuration = 2;  // first-person weapons only
  float range = 10;
  float minRange = 0;
  float aoeRadius = 0;
  float hit = 0;
  float shieldBreak = 0;
  float shieldPierce = 0;
  bool damageShieldOnly = false;
  Critical crit;
  Stun stun{0, 0};
  Slow slow{0, 0};
  Dot dot{0, 0, 0};
  InstantKill instantKill{0, 0};
  Buff buff;
  RscValues rscGain;
  RscValues cost;
  float buildDuration = 1;
  float unBuildDuration = 1;
  Ref<ShootObject> shootObject;  // projectile template
  SceneObject effectObject;      // effect template
  bool autoDestroyEffect = true;
  float effectDuration = 1.5f;
  bool useCustomDesp = false;
  std::string desp;

  UnitStat() = default;
  // Every field but the effect template and the custom-description flag, which keep their
  // defaults; the shot template and the description are shared.
  UnitStat Clone() const;
  void DescribeFields(FieldVisitor& v);
};

}  // namespace orvan
