/*
 * Registers the fields of waves and sub-waves with a visitor and works out how long a wave takes
 * to release its creeps.
 */
#include "waves/wave.h"

#include <algorithm>

namespace orvan {

void SubWave::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(unit);
  ORV_FIELD_MIN(count, 0);
  ORV_FIELD_MIN(interval, 0);
  ORV_FIELD_MIN(delay, 0);
  ORV_FIELD(path);
  ORV_FIELD(overrideHP);
  ORV_FIELD(overrideShield);
  ORV_FIELD(overrideMoveSpd);
  ORV_FIELD(overrideLifeCost);
  ORV_FIELD(overrideScoreCost);
  // The visitor gets a reference to the list itself, so a null pointer is first replaced by an
  // empty list.
  if (!overrideValue) overrideValue = std::make_shared<std::vector<int>>();
  ORV_FIELD_AS("overrideValue", *overrideValue);
  ORV_FIELD(overrideValueMin);
  ORV_FIELD(overrideValueMax);
}

void Wave::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(waveID);
  ORV_FIELD(subWaveList);
  ORV_FIELD(lifeGain);
  ORV_FIELD(energyGain);
  ORV_FIELD(scoreGain);
  ORV_FIELD(rscGainList);
  ORV_FIELD_MIN(duration, 0);
}

float Wave::CalculateSpawnDuration() const {
  float longest = 0;
  // Count 5, interval 2 and delay 3 give 3 + 2 x 4 = 11.
  for (const SubWave& s : subWaveList) longest = std::max(longest, s.delay + s.interval * static_cast<float>(s.count - 1));
  return longest;
}

}  // namespace orvan
