#include "waves/spawn_manager.h"

#include <algorithm>
#include <climits>
#include <string>

#include <fmt/format.h>

#include "core/game_control.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "platform/data_limits.h"
#include "progression/ability_manager.h"
#include "progression/perk_manager.h"
#include "support/object_pool.h"

namespace orvan {

namespace {
// A wave's progress in the log, written on the stack: a message nobody reads costs nothing.
void LogWave(const char* text, int wave, SceneObject ctx) {
  char buf[64];
  const auto end = fmt::format_to_n(buf, sizeof buf, fmt::runtime(text), wave);
  Log::Message(std::string_view(buf, std::min(end.size, sizeof buf)), ctx);
}
}  // namespace

ORV_REGISTER_COMPONENT(SpawnManager);

void SpawnManager::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(spawnMode);
  ORV_FIELD(spawnLimit);
  ORV_FIELD(allowSkip);
  ORV_FIELD(autoStart);
  ORV_FIELD(autoStartDelay);
  ORV_FIELD(procedurallyGenerateWave);
  ORV_FIELD(defaultPath);
  ORV_FIELD(waveList);
  ORV_FIELD(waveGenerator);
}

void SpawnManager::Awake() { instance = this; }

void SpawnManager::Start() {
  if (!defaultPath) {
    Log::Message("DefaultPath on SpawnManager not assigned, auto search for one", gameObject());
    defaultPath = FindObjectOfType<PathTD>();
  }
  if (spawnLimit == _SpawnLimit::Infinite || procedurallyGenerateWave) {
    waveGenerator.Init();
    if (defaultPath && waveGenerator.pathList.empty()) waveGenerator.pathList.push_back(defaultPath);
  }
  if (spawnLimit == _SpawnLimit::Finite) {
    if (procedurallyGenerateWave) {
      for (size_t i = 0; i < waveList.size(); ++i) {
        // A wave that cannot be generated (no path) keeps the level's own entry.
        if (std::optional<Wave> w = waveGenerator.Generate(static_cast<int>(i))) waveList[i] = std::move(*w);
      }
    }
    for (size_t i = 0; i < waveList.size(); ++i) waveList[i].waveID = static_cast<int>(i);
  } else {
    waveList.clear();
  }
  if (autoStart) StartRoutine(AutoStartRoutine());
}

// ---- class-wide queries ----

bool SpawnManager::_IsAllWaveCleared() const {
  if (spawnLimit == _SpawnLimit::Infinite) return false;
  return waveClearedCount >= static_cast<int>(waveList.size());
}
bool SpawnManager::IsAllWaveCleared() { return instance && instance->_IsAllWaveCleared(); }
int SpawnManager::GetTotalWaveCount() {
  if (!instance || instance->spawnLimit == _SpawnLimit::Infinite) return -1;
  return static_cast<int>(instance->waveList.size());
}
int SpawnManager::GetCurrentWaveID() { return instance ? instance->currentWaveID : 0; }
float SpawnManager::GetTimeToNextSpawn() {
  SpawnManager* m = instance.get();
  if (!m) return -1;
  if (m->spawnMode == _SpawnMode::WaveCleared || m->spawnMode == _SpawnMode::Round) return -1;
  if (m->spawnLimit == _SpawnLimit::Finite && m->currentWaveID >= static_cast<int>(m->waveList.size()) - 1) return -1;
  return m->spawnCD;
}
int SpawnManager::GetActiveUnitCount() { return instance ? instance->activeUnitCount : 0; }
bool SpawnManager::AutoStart() { return instance && instance->autoStart; }
float SpawnManager::GetAutoStartDelay() { return instance ? instance->autoStartDelay : 0; }

Wave* SpawnManager::FindWave(int id) {
  if (spawnLimit == _SpawnLimit::Finite) {
    if (id < 0 || id >= static_cast<int>(waveList.size())) return nullptr;
    return &waveList[static_cast<size_t>(id)];
  }
  for (Wave& w : waveList)
    if (w.waveID == id) return &w;
  return nullptr;
}

// ---- starting waves ----

void SpawnManager::Spawn() {
  if (SpawnManager* m = instance.get()) m->_Spawn();
}

void SpawnManager::_Spawn() {
  if (GameControl::IsGameOver()) return;
  if (currentWaveID < 0) {
    if (spawnMode == _SpawnMode::Continous)
      StartRoutine(ContinousRoutine());
    else
      SpawnWaveFinite();
    GameControl::StartGame();
    return;
  }
  bool granted = false;
  if (spawnMode == _SpawnMode::Continous || spawnMode == _SpawnMode::WaveCleared) {
    granted = allowSkip;
  } else if (spawnLimit == _SpawnLimit::Finite) {
    Wave* w = FindWave(currentWaveID);
    granted = w && w->cleared;
  } else {
    granted = waveList.empty();
  }
  if (granted) spawnCD = SpawnWaveFinite();
}

float SpawnManager::SpawnWaveFinite() {
  if (spawning) return 0;
  spawning = true;
  currentWaveID += 1;
  const int count = static_cast<int>(waveList.size());
  if (spawnLimit == _SpawnLimit::Finite && currentWaveID >= count) return 0;

  LogWave("spawning wave{}", currentWaveID + 1, gameObject());
  Orvan::OnNewWave(currentWaveID + 1);

  // An endless wave is made once announced, so the generator's draws and warnings follow the event.
  if (spawnLimit == _SpawnLimit::Infinite) {
    std::optional<Wave> w = waveGenerator.Generate(currentWaveID);
    if (!w) {
      // The generator has logged why; what it lacks (a path, a creep) cannot appear during the
      // level, so the manager stays busy, as past the end of a finite list, rather than
      // announcing the same wave again on every request.
      Log::Warning("endless wave " + std::to_string(currentWaveID + 1) + " could not be made: no further wave starts",
                   gameObject());
      return 0;
    }
    w->waveID = currentWaveID;
    waveList.push_back(std::move(*w));
  }

  Wave* w = FindWave(currentWaveID);
  const float duration = w->duration;
  const int id = w->waveID;
  const int subCount = static_cast<int>(w->subWaveList.size());
  if (spawnMode == _SpawnMode::Continous &&
      (spawnLimit == _SpawnLimit::Infinite || currentWaveID < static_cast<int>(waveList.size()) - 1))
    Orvan::OnSpawnTimer(duration);

  if (subCount == 0) {
    // Nothing to release: the wave is done at once.
    SubWaveDone(id);
    StartRoutine(EnableSpawnRoutine());
  }
  for (int i = 0; i < subCount; ++i) StartRoutine(SubWaveRoutine(id, i));
  return duration;
}

Routine SpawnManager::AutoStartRoutine() {
  while (autoStartDelay > 0) {
    if (currentWaveID >= 0) co_return;
    autoStartDelay -= Time::deltaTime();
    spawnCD = autoStartDelay;
    co_await NextFrame();
  }
  if (currentWaveID < 0) Spawn();
}

Routine SpawnManager::ContinousRoutine() {
  while (true) {
    if (GameControl::IsGameOver()) co_return;
    spawnCD = SpawnWaveFinite();
    if (spawnLimit == _SpawnLimit::Finite && currentWaveID >= static_cast<int>(waveList.size())) co_return;
    co_await NextFrame();
    while (spawnCD > 0) {
      spawnCD -= Time::deltaTime();
      co_await NextFrame();
    }
  }
}

Routine SpawnManager::SubWaveRoutine(int waveID, int subWaveIndex) {
  Wave* w = FindWave(waveID);
  if (!w || subWaveIndex >= static_cast<int>(w->subWaveList.size())) co_return;
  if (!w->subWaveList[static_cast<size_t>(subWaveIndex)].unit) {
    // Such a sub-wave releases nothing and counts as done, so its wave can still complete.
    Log::Warning("No creep prefab has been assigned to sub-wave", gameObject());
    if (SubWaveDone(waveID)) StartRoutine(EnableSpawnRoutine());
    co_return;
  }
  const float delay = w->subWaveList[static_cast<size_t>(subWaveIndex)].delay;
  co_await Seconds(delay);

  // The list may have moved meanwhile (endless waves are appended): look the wave up again.
  w = FindWave(waveID);
  if (!w) co_return;
  SubWave& rec = w->subWaveList[static_cast<size_t>(subWaveIndex)];
  // Held as a reference that reads empty once the path is gone: the release spans many frames.
  const Ref<PathTD> pathRef = rec.path ? rec.path : defaultPath;
  PathTD* p = pathRef.get();
  Vec3 pos = p ? p->GetSpawnPoint() : Vec3();
  Quat rot = p ? p->GetSpawnDirection() : Quat::Identity();
  if (!rec.unitC) rec.unitC = rec.unit.GetComponent<UnitCreep>();
  const SubWave sw = rec;
  if (!p) Log::Warning("Sub-wave has no path and the spawn manager no default path", gameObject());

  for (int k = 1; k <= sw.count; ++k) {
    if (!sw.unit) {
      Log::Warning("no creep has been assigned to subwave", gameObject());
      break;
    }
    UnitCreep* tmplC = sw.unitC.get();
    if (!tmplC) {
      Log::Warning(fmt::format("Creep template \"{}\" has no UnitCreep: sub-wave releases nothing", sw.unit.name()),
                   gameObject());
      break;
    }
    // A full field holds the next creep back until there is room.
    while (activeUnitCount >= limits::kMostCreepsAlive) co_await NextFrame();
    SceneObject o = ObjectPoolManager::Spawn(sw.unit, pos, rot, -1);
    UnitCreep* c = o.GetComponent<UnitCreep>();
    if (c) {
      c->defaultHP = sw.overrideHP > 0 ? sw.overrideHP : tmplC->defaultHP;
      c->defaultShield = sw.overrideShield > 0 ? sw.overrideShield : tmplC->defaultShield;
      c->moveSpeed = sw.overrideMoveSpd > 0 ? sw.overrideMoveSpd : tmplC->moveSpeed;
      c->Init(pathRef.get(), totalSpawnCount, waveID, nullptr);
      c->countedInWave = true;
      Orvan::TraceCreepReleased(c, waveID + 1, subWaveIndex + 1);
      totalSpawnCount += 1;
      activeUnitCount += 1;
      if (Wave* cur = FindWave(waveID)) cur->activeUnitCount += 1;
    }
    if (k < sw.count) co_await Seconds(sw.interval);
  }
  if (SubWaveDone(waveID)) StartRoutine(EnableSpawnRoutine());
}

bool SpawnManager::SubWaveDone(int waveID) {
  Wave* w = FindWave(waveID);
  if (!w) return false;
  w->subWaveSpawnedCount += 1;
  if (w->spawned || w->subWaveSpawnedCount < static_cast<int>(w->subWaveList.size())) return false;
  w->spawned = true;
  spawning = false;
  LogWave("wave {} has done spawning", w->waveID + 1, gameObject());
  // A wave that released nothing, or whose creeps are all gone already, has no last creep
  // left to clear it: it is cleared now.
  if (w->activeUnitCount <= 0 && !w->cleared && !GameControl::IsGameOver()) {
    ClearWave(*w);
    if (spawnMode == _SpawnMode::WaveCleared) CheckStartNextWave();
  }
  return true;
}

Routine SpawnManager::EnableSpawnRoutine() {
  co_await Seconds(0.5f);
  bool further = spawnLimit == _SpawnLimit::Infinite || currentWaveID <= static_cast<int>(waveList.size()) - 2;
  if (further && (spawnMode == _SpawnMode::Continous || spawnMode == _SpawnMode::WaveCleared) && allowSkip)
    Orvan::OnEnableSpawn();
}

// ---- creeps leaving play ----

int SpawnManager::AddDestroyedSpawn(UnitCreep* unit) {
  SpawnManager* m = instance.get();
  if (!m || !unit) return 0;
  m->activeUnitCount += 1;
  if (Wave* w = m->FindWave(unit->waveID)) w->activeUnitCount += 1;
  unit->countedInWave = true;
  m->totalSpawnCount += 1;
  return m->totalSpawnCount;
}

void SpawnManager::OnUnitDestroyed(UnitCreep* unit) {
  if (SpawnManager* m = instance.get(); m && unit) m->CountOut(unit);
}

void SpawnManager::OnCreepReachDestination(UnitCreep* creep) {
  SpawnManager* m = instance.get();
  if (!m || !creep || creep->destroyed) return;
  // On a looping path the creep walks on: it is still in play and is counted out when killed.
  if (PathTD* p = creep->path.get(); p && p->loop) return;
  m->CountOut(creep);
}

void SpawnManager::CountOut(UnitCreep* c) {
  if (GameControl::IsGameOver()) return;
  // Only creeps counted into a wave are counted out, and only once.
  if (!c->countedInWave) return;
  c->countedInWave = false;
  activeUnitCount -= 1;
  Wave* w = FindWave(c->waveID);
  if (!w) {
    Log::Warning("error!", gameObject());
    return;
  }
  w->activeUnitCount -= 1;
  if (w->spawned && !w->cleared && w->activeUnitCount == 0) ClearWave(*w);
  if (spawnMode == _SpawnMode::WaveCleared) CheckStartNextWave();
}

void SpawnManager::ClearWave(Wave& w) {
  const int id = w.waveID;
  w.cleared = true;
  waveClearedCount += 1;
  // Listeners of the events below may start the next wave, which can move an endless list:
  // the reward is read before anything is raised and `w` is not touched after.
  ScratchList<int> reward;
  reward->assign(w.rscGainList.begin(), w.rscGainList.end());
  const RscValues& rscGain = *reward;
  const int lifeGain = w.lifeGain;
  const int energyGain = w.energyGain;
  Orvan::OnWaveCleared(id);
  LogWave("wave{} is cleared", id + 1, gameObject());
  ResourceManager::GainResource(rscGain, PerkManager::GetRscWaveCleared(), true);
  GameControl::GainLife(lifeGain + PerkManager::GetLifeWaveClearedModifier());
  AbilityManager::GainEnergy(static_cast<int>(std::clamp<long long>(
      static_cast<long long>(energyGain) + mathf::ToInt(PerkManager::GetEnergyWaveClearedModifier()), INT_MIN, INT_MAX)));
  if (spawnLimit == _SpawnLimit::Infinite)
    std::erase_if(waveList, [id](const Wave& x) { return x.waveID == id; });
  if (_IsAllWaveCleared())
    GameControl::GameOver(true);
  else if (spawnMode == _SpawnMode::Round)
    Orvan::OnEnableSpawn();
}

void SpawnManager::CheckStartNextWave() {
  if (!_IsAllWaveCleared() && activeUnitCount == 0 && !spawning) SpawnWaveFinite();
}

}  // namespace orvan
