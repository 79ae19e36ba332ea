/*
 * Builds waves from level settings whose quantities grow with the wave number. Init fits the
 * reward settings to the resource kinds; Generate then changes no settings and returns a fresh
 * wave by value. It fixes the totals of sub-waves and creeps, picks the creep settings that may
 * appear, makes the sub-waves, and gives them paths and creep counts. Duration comes after these,
 * because it depends on the counts, paths and speeds already chosen.
 */
#include "waves/wave_generator.h"

#include <algorithm>

#include "core/resource_manager.h"
#include "platform/data_limits.h"

namespace orvan {

namespace {
// A generated count of sub-waves or creeps: a whole number of at most the creeps of a wave.
int CountOf(float v) { return std::min(mathf::ToInt(v), limits::kMostCreepsInAWave); }
}  // namespace

void ProceduralVariable::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(startValue);
  ORV_FIELD(incMultiplier);
  ORV_FIELD(devMultiplier);
  ORV_FIELD(minValue);
  ORV_FIELD(maxValue);
}

// The deviation scales the grown value, so the scatter widens with the wave number. With start 5,
// increment 1 and deviation 0.2, wave 10 gives 15 x 0.8 to 1.2, that is 12 to 18, before clamping.
float ProceduralVariable::GetValueAtWave(int waveID) const {
  float d = Random::Range(-devMultiplier, devMultiplier);
  float value = (startValue + incMultiplier * static_cast<float>(waveID)) * (1.0f + d);
  if (value < minValue) return minValue;
  if (value > maxValue) return maxValue;
  return value;
}

void ProceduralUnitSetting::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(unit);
  ORV_FIELD(enabled);
  ORV_FIELD(minWave);
  ORV_FIELD(HP);
  ORV_FIELD(shield);
  ORV_FIELD(speed);
  ORV_FIELD(interval);
}

void WaveGenerator::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(similarSubWave);
  ORV_FIELD(waveSpacingTimeMin);
  ORV_FIELD(waveSpacingTimeMax);
  ORV_FIELD(subWaveCount);
  ORV_FIELD(unitCount);
  ORV_FIELD(pathList);
  ORV_FIELD(utiliseAllPath);
  ORV_FIELD(rscSettingList);
  ORV_FIELD(unitSettingList);
}

void WaveGenerator::Init() { Init(ResourceManager::GetResourceCount()); }

// Resizes at the end only, so settings already entered for the remaining kinds keep their values
// and index.
void WaveGenerator::Init(int resourceKindCount) {
  resourceKindCount = std::max(0, resourceKindCount);
  while (static_cast<int>(rscSettingList.size()) < resourceKindCount) rscSettingList.emplace_back(0.0f, 0.0f);
  while (static_cast<int>(rscSettingList.size()) > resourceKindCount) rscSettingList.pop_back();
  CheckPathList();
}

void WaveGenerator::CheckPathList() {
  std::erase_if(pathList, [](const Ref<PathTD>& p) { return !p; });
}

std::optional<Wave> WaveGenerator::Generate(int waveID) const {
  // Paths may have gone since Init (a level object destroyed): only live ones count.
  std::vector<PathTD*> paths;
  for (const Ref<PathTD>& p : pathList)
    if (p) paths.push_back(p.get());
  if (paths.empty()) {
    Log::Warning("no path at all");
    return std::nullopt;
  }
  if (unitSettingList.empty()) {
    Log::Warning("Wave generator has no creep setting: no wave generated");
    return std::nullopt;
  }

  // Growth formulas and minWave count waves from 1, while the stored waveID stays 0-based.
  const int n = waveID + 1;
  Wave wave;
  wave.waveID = waveID;

  int S = std::max(1, CountOf(subWaveCount.GetValueAtWave(n)));
  int U = CountOf(unitCount.GetValueAtWave(n));
  // No more sub-waves than creeps, so each can get at least one: 3 creeps turn 4 sub-waves into 3.
  // With no creeps the wave has no sub-waves.
  S = std::min(U, S);

  // Candidates: every enabled setting whose first wave has come; until there is one, the
  // enabled setting that comes earliest (index 0 when none is enabled at all).
  std::vector<const ProceduralUnitSetting*> candidates;
  size_t earliest = 0;
  bool haveEarliest = false;
  for (size_t i = 0; i < unitSettingList.size(); ++i) {
    const ProceduralUnitSetting& s = unitSettingList[i];
    if (!s.enabled) continue;
    if (s.minWave <= n) candidates.push_back(&s);
    if (candidates.empty() && (!haveEarliest || s.minWave < unitSettingList[earliest].minWave)) {
      earliest = i;
      haveEarliest = true;
    }
  }
  if (candidates.empty()) candidates.push_back(&unitSettingList[earliest]);

  wave.subWaveList.clear();
  if (!similarSubWave) {
    for (int i = 0; i < S; ++i) wave.subWaveList.push_back(GenerateSubWave(n, i, candidates));
  } else if (S > 0) {
    wave.subWaveList.push_back(GenerateSubWave(n, 0, candidates));
    // Clones repeat the first sub-wave's creep, stats and zero delay, so they start together; only
    // their paths can differ.
    for (int i = 1; i < S; ++i) wave.subWaveList.push_back(wave.subWaveList.front().Clone());
  }

  // Paths: start from a random one, sometimes the next; spread over unused paths when asked.
  const int pathCount = static_cast<int>(paths.size());
  const int r = Random::Range(0, pathCount);
  std::vector<int> used;
  for (SubWave& sw : wave.subWaveList) {
    int p = r;
    if (Random::Value() > 0.75f) p = r + 1;
    while (p >= pathCount) p -= pathCount;
    // The list gains one entry per sub-wave, repeats included, so this shift stops once as many
    // sub-waves as paths are placed.
    if (utiliseAllPath && static_cast<int>(used.size()) < pathCount &&
        std::find(used.begin(), used.end(), p) != used.end()) {
      p = p + 1;
      if (p >= pathCount) p = 0;
    }
    sw.path = paths[static_cast<size_t>(p)];
    used.push_back(p);
  }

  // Creep counts: one each, then the rest spread at random, at most two per sub-wave and pass.
  const int subCount = static_cast<int>(wave.subWaveList.size());
  if (!similarSubWave) {
    // Sub-waves arrive with count 0, and the cap above lets the first pass give each one creep.
    // With 5 creeps and 2 sub-waves, 3 remain; draws of 2 and 2 then add 2 and 1, ending at 3 and
    // 2.
    while (U >= 1 && subCount > 0) {
      for (SubWave& sw : wave.subWaveList) {
        if (sw.count == 0) {
          sw.count = 1;
          U -= 1;
        } else {
          int k = std::min(Random::Range(0, 3), U);
          sw.count += k;
          U -= k;
        }
      }
    }
  } else if (subCount > 0) {
    // Equal shares by integer division: 12 creeps over 3 sub-waves give 4 each.
    for (SubWave& sw : wave.subWaveList) sw.count = U / subCount;
  }

  // Must follow the count assignment, since the release time is computed from the counts.
  wave.duration = wave.CalculateSpawnDuration() + Random::Range(waveSpacingTimeMin, waveSpacingTimeMax);
  float longest = 0;
  for (int i = 0; i < S && i < subCount; ++i) {
    const SubWave& sw = wave.subWaveList[static_cast<size_t>(i)];
    float dist = sw.path ? sw.path->GetPathDistance(1) : 0.0f;
    if (sw.overrideMoveSpd > 0) longest = std::max(longest, dist / sw.overrideMoveSpd);
  }
  // Adds part of the slowest sub-wave's travel time: distance 20 at speed 2 takes 10, which adds 5
  // to 8.
  wave.duration += longest * Random::Range(0.5f, 0.8f);

  wave.rscGainList.clear();
  for (const ProceduralVariable& v : rscSettingList) wave.rscGainList.push_back(mathf::ToInt(v.GetValueAtWave(n)));
  return wave;
}

// Takes the 1-based wave number from Generate.
SubWave WaveGenerator::GenerateSubWave(int waveID, int subWaveID,
                                       const std::vector<const ProceduralUnitSetting*>& availableUnitList) const {
  SubWave s;
  if (availableUnitList.empty()) return s;
  const ProceduralUnitSetting& c =
      *availableUnitList[static_cast<size_t>(Random::Range(0, static_cast<int>(availableUnitList.size())))];
  s.unit = c.unit;
  // Zero marks a sub-wave that has no creeps yet; Generate fills in the count.
  s.count = 0;
  s.overrideHP = c.HP.GetValueAtWave(waveID);
  s.overrideShield = c.shield.GetValueAtWave(waveID);
  s.overrideMoveSpd = c.speed.GetValueAtWave(waveID);
  s.interval = std::max(0.25f, c.interval.GetValueAtWave(waveID));
  // Later sub-waves tend to start later: index 0 at once, index 2 after 2 to 6.
  s.delay = static_cast<float>(subWaveID) * Random::Range(1.0f, 3.0f);
  return s;
}

}  // namespace orvan
