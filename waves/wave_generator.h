// The procedural wave generator: waves made from a few level settings, every quantity growing
// with the wave number and scattered by the game's one random generator.
#pragma once

#include <optional>
#include <vector>

#include "core/common.h"
#include "paths/path_td.h"
#include "units/unit_creep.h"
#include "waves/wave.h"

namespace orvan {

// A value that grows linearly with the wave number, scattered by a relative deviation and
// clamped to [minValue, maxValue] (the lower bound is tested first).
class ProceduralVariable {
 public:
  float startValue = 5;
  float incMultiplier = 1;
  float devMultiplier = 0.2f;
  float minValue = 1;
  float maxValue = 50;

  ProceduralVariable() = default;
  ProceduralVariable(float val1, float val2) : startValue(val1), maxValue(val2) {}

  void DescribeFields(FieldVisitor& v);
  // Draws one random number.
  float GetValueAtWave(int waveID) const;
};

class ProceduralUnitSetting {
 public:
  SceneObject unit;
  Ref<UnitCreep> unitC;
  bool enabled = true;
  int minWave = 0;
  ProceduralVariable HP{1, 50};
  ProceduralVariable shield{0, 25};
  ProceduralVariable speed{1, 6};
  ProceduralVariable interval{1, 6};

  void DescribeFields(FieldVisitor& v);
};

class WaveGenerator {
 public:
  bool similarSubWave = false;
  float waveSpacingTimeMin = 5;
  float waveSpacingTimeMax = 5;
  ProceduralVariable subWaveCount{1, 4};
  ProceduralVariable unitCount{5, 50};
  std::vector<Ref<PathTD>> pathList;
  bool utiliseAllPath = true;
  std::vector<ProceduralVariable> rscSettingList;
  std::vector<ProceduralUnitSetting> unitSettingList;

  void DescribeFields(FieldVisitor& v);

  // Sizes the reward list to the level's resource kinds and drops empty paths.
  void Init();
  void Init(int resourceKindCount);
  void CheckPathList();
  // The wave with index waveID (0-based); nothing when there is no path or no candidate creep.
  std::optional<Wave> Generate(int waveID) const;
  SubWave GenerateSubWave(int waveID, int subWaveID, const std::vector<const ProceduralUnitSetting*>& availableUnitList) const;
};

}  // namespace orvan
