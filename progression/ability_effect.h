// The payload of an ability: damage, stun, slow and damage over time for hostile units, buffs
// and healing for friendly ones.
#pragma once

#include "core/common.h"
#include "units/unit_stat.h"

namespace orvan {

struct AbilityEffect {
  float duration = 0;
  float damageMin = 0;
  float damageMax = 0;
  float stunChance = 0;
  Slow slow{0, 0};
  Dot dot{0, 0, 0};
  float damageBuff = 0;
  float rangeBuff = 0;
  float cooldownBuff = 0;
  float HPGainMin = 0;
  float HPGainMax = 0;

  // The copies of slow and dot last as long as the effect itself.
  AbilityEffect Clone() const {
    AbilityEffect e = *this;
    e.slow.duration = duration;
    e.dot.duration = duration;
    return e;
  }
  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(duration);
    ORV_FIELD(damageMin);
    ORV_FIELD(damageMax);
    ORV_FIELD(stunChance);
    ORV_FIELD(slow);
    ORV_FIELD(dot);
    ORV_FIELD(damageBuff);
    ORV_FIELD(rangeBuff);
    ORV_FIELD(cooldownBuff);
    ORV_FIELD(HPGainMin);
    ORV_FIELD(HPGainMax);
  }
};

}  // namespace orvan
