// Wave records: a wave is a list of sub-waves started together; a sub-wave is a run of
// identical creeps released one after another on one path.
#pragma once

#include <memory>
#include <vector>

#include "core/common.h"
#include "paths/path_td.h"
#include "units/unit_creep.h"

namespace orvan {

class SubWave {
 public:
  SceneObject unit;        // creep template
  Ref<UnitCreep> unitC;    // its creep component, looked up when first needed
  int count = 1;
  float interval = 1;
  float delay = 0;
  Ref<PathTD> path;        // none: the spawn manager's default path
  float overrideHP = -1;
  float overrideShield = -1;
  float overrideMoveSpd = -1;
  int overrideLifeCost = -1;
  int overrideScoreCost = -1;
  // Shared between clones (the other lists are copied).
  std::shared_ptr<std::vector<int>> overrideValue = std::make_shared<std::vector<int>>();
  std::vector<int> overrideValueMin;
  std::vector<int> overrideValueMax;

  void DescribeFields(FieldVisitor& v);
  SubWave Clone() const { return *this; }
};

class Wave {
 public:
  int waveID = -1;
  std::vector<SubWave> subWaveList = std::vector<SubWave>(1);
  int lifeGain = 0;
  int energyGain = 0;
  int scoreGain = 100;
  RscValues rscGainList;

  int activeUnitCount = 0;
  bool spawned = false;
  bool cleared = false;
  float duration = 10;
  int subWaveSpawnedCount = 0;

  void DescribeFields(FieldVisitor& v);
  // The longest release time over the sub-waves: delay + interval x (count - 1).
  float CalculateSpawnDuration() const;
};

}  // namespace orvan
