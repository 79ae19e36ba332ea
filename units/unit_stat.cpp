/*
 * Holds the chance tests for stun and instant kill, the copying of a stat level, and the list of
 * its data fields with their lower limits.
 */
#include "units/unit_stat.h"

#include "units/shoot_object.h"

namespace orvan {

bool Stun::IsApplicable() const {
  if (duration <= 0) return false;
  return Random::Value() < chance;
}

// With a threshold of 0.3, a target at 25 of 100 HP (0.25) goes on to the chance draw, while one
// at 40 (0.4) is refused.
bool InstantKill::IsApplicable(float HP, float fullHP) const {
  if (HP / fullHP > HPThreshold) return false;
  return Random::Value() < chance;
}

UnitStat UnitStat::Clone() const {
  // Copying the whole record first means a newly added field is cloned without a change here.
  UnitStat s = *this;
  s.effectObject = SceneObject();
  s.useCustomDesp = false;
  return s;
}

void UnitStat::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(damageMin);
  ORV_FIELD(damageMax);
  ORV_FIELD_MIN(cooldown, 0);
  ORV_FIELD_MIN(clipSize, 0);
  ORV_FIELD(reloadDuration);
  ORV_FIELD_MIN(range, 0);
  ORV_FIELD_MIN(minRange, 0);
  ORV_FIELD_MIN(aoeRadius, 0);
  ORV_FIELD(hit);
  ORV_FIELD(shieldBreak);
  ORV_FIELD(shieldPierce);
  ORV_FIELD(damageShieldOnly);
  ORV_FIELD(crit);
  ORV_FIELD(stun);
  ORV_FIELD(slow);
  ORV_FIELD(dot);
  ORV_FIELD(instantKill);
  ORV_FIELD(buff);
  ORV_FIELD(rscGain);
  ORV_FIELD(cost);
  ORV_FIELD(buildDuration);
  ORV_FIELD(unBuildDuration);
  ORV_FIELD(shootObject);
  ORV_FIELD(effectObject);
  ORV_FIELD(autoDestroyEffect);
  ORV_FIELD(effectDuration);
  ORV_FIELD(useCustomDesp);
  ORV_FIELD(desp);
}

}  // namespace orvan
