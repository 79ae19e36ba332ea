// Sends the level's creeps in waves: decides when each wave starts (three spawn modes), releases
// the sub-waves' creeps from the pool, counts the creeps of each wave still in play, clears
// waves and pays their rewards, and wins the level when the last wave of a finite list clears.
#pragma once

#include <vector>

#include "core/common.h"
#include "paths/path_td.h"
#include "units/unit_creep.h"
#include "waves/wave.h"
#include "waves/wave_generator.h"

namespace orvan {

class SpawnManager : public Component {
  ORV_COMPONENT(SpawnManager, Component)

  enum class _SpawnMode : int { Continous = 0, WaveCleared = 1, Round = 2 };
  enum class _SpawnLimit : int { Finite = 0, Infinite = 1 };

  _SpawnMode spawnMode = _SpawnMode::Continous;
  _SpawnLimit spawnLimit = _SpawnLimit::Finite;
  bool allowSkip = false;
  bool autoStart = false;
  float autoStartDelay = 5;
  bool procedurallyGenerateWave = false;
  Ref<PathTD> defaultPath;
  int currentWaveID = -1;
  bool spawning = false;
  int activeUnitCount = 0;
  int totalSpawnCount = 0;
  int waveClearedCount = 0;
  std::vector<Wave> waveList;
  WaveGenerator waveGenerator;
  float spawnCD = 0;
  static inline Ref<SpawnManager> instance;

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  static void Spawn();
  static void OnUnitDestroyed(UnitCreep* unit);
  static void OnCreepReachDestination(UnitCreep* creep);
  static int AddDestroyedSpawn(UnitCreep* unit);
  static bool IsAllWaveCleared();
  static int GetTotalWaveCount();
  static int GetCurrentWaveID();
  static float GetTimeToNextSpawn();
  static int GetActiveUnitCount();
  static bool AutoStart();
  static float GetAutoStartDelay();

  bool IsSpawningStarted() const { return currentWaveID >= 0; }
  // Starts the next wave; returns its duration (0 when nothing was started).
  float SpawnWaveFinite();

 private:
  void _Spawn();
  bool _IsAllWaveCleared() const;
  Wave* FindWave(int id);
  // Creep `c` leaves play (killed, or gone at the destination).
  void CountOut(UnitCreep* c);
  // A wave whose release has finished and whose last creep is gone.
  void ClearWave(Wave& w);
  void CheckStartNextWave();
  // One sub-wave has finished releasing; true when that completes its wave.
  bool SubWaveDone(int waveID);

  Routine AutoStartRoutine();
  Routine ContinousRoutine();
  Routine SubWaveRoutine(int waveID, int subWaveIndex);
  Routine EnableSpawnRoutine();
};

}  // namespace orvan

ORV_ENUM_NAMES(orvan::SpawnManager::_SpawnMode, ({"Continous", "WaveCleared", "Round"}), ({0, 1, 2}));
ORV_ENUM_NAMES(orvan::SpawnManager::_SpawnLimit, ({"Finite", "Infinite"}), ({0, 1}));
