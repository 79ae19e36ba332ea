// The game's event hub: the parts of a level talk through it without holding references to
// each other. Also the fixed physics layers, the item databases loaded once per process, the
// range query for units, and touch helpers.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common.h"

namespace orvan {

class Unit;
class UnitTower;
class UnitCreep;
class FPSWeapon;
struct Ability;
struct Perk;

class Orvan {
 public:
  // ---- events (add with onXxxE.Add(this, handler), remove with onXxxE.Remove(this)) ----
  static inline Event<const std::string&> onGameMessageE;
  static inline Event<int> onLifeE;
  static inline Event<bool> onFastForwardE;
  static inline Event<bool> onGameOverE;
  static inline Event<int> onNewWaveE;
  static inline Event<int> onWaveClearedE;
  static inline Event<> onEnableSpawnE;
  static inline Event<float> onSpawnTimerE;
  static inline Event<const RscValues&> onResourceE;
  static inline Event<bool> onDragNDropE;
  static inline Event<UnitTower*> onNewBuildableTowerE;
  static inline Event<Unit*> onNewUnitE;
  static inline Event<Unit*> onUnitDamagedE;
  static inline Event<UnitCreep*> onCreepDestroyedE;
  static inline Event<UnitCreep*> onCreepDestinationE;
  static inline Event<UnitTower*> onTowerConstructingE;
  static inline Event<UnitTower*> onTowerConstructedE;
  static inline Event<UnitTower*> onTowerUpgradingE;
  static inline Event<UnitTower*> onTowerUpgradedE;
  static inline Event<UnitTower*> onTowerSoldE;
  static inline Event<UnitTower*> onTowerDestroyedE;
  static inline Event<Ability*> onNewAbilityE;
  static inline Event<Ability*> onAbilityActivatedE;
  static inline Event<bool> onAbilitySelectingTargetE;
  static inline Event<Ability*> onAbilityReadyE;
  static inline Event<> onEnergyFullE;
  static inline Event<bool> onFPSModeE;
  static inline Event<> onFPSShootE;
  static inline Event<bool> onFPSReloadE;
  static inline Event<> onFPSSwitchWeaponE;
  static inline Event<> onFPSSwitchCameraE;
  static inline Event<Perk*> onPerkPurchasedE;
  static inline Event<> onPerkPointE;

  static void OnGameMessage(const std::string& msg);
  static void OnLife(int valueChanged);
  static void OnFastForward(bool ff);
  static void OnGameOver(bool playerWon);
  static void OnNewWave(int waveID);
  static void OnWaveCleared(int waveID);
  static void OnEnableSpawn();
  static void OnSpawnTimer(float time);
  static void OnResource(const RscValues& valueChangedList);
  static void OnDragNDrop(bool flag);
  static void OnNewBuildableTower(UnitTower* tower);
  static void OnNewUnit(Unit* unit);
  static void OnUnitDamaged(Unit* unit);
  static void OnUnitCreepDestroyed(UnitCreep* unit);
  static void OnCreepDestination(UnitCreep* creep);
  static void OnTowerConstructing(UnitTower* tower);
  static void OnTowerConstructed(UnitTower* tower);
  static void OnTowerUpgrading(UnitTower* tower);
  static void OnTowerUpgraded(UnitTower* tower);
  static void OnTowerSold(UnitTower* tower);
  static void OnUnitTowerDestroyed(UnitTower* unit);
  static void OnNewAbility(Ability* ability);
  static void OnAbilityActivated(Ability* ability);
  static void OnAbilityTargetSelectModeE(bool flag);
  static void OnAbilityReady(Ability* ability);
  static void OnEnergyFull();
  static void OnFPSMode(bool flag);
  static void OnFPSShoot();
  static void OnFPSReload(bool flag);
  static void OnFPSSwitchWeapon();
  static void OnFPSSwitchCamera();
  static void OnPerkPurchased(Perk* perk);
  static void OnPerkPoint();

  // Every raise is also reported here when set: the event's name and a one-line JSON payload.
  using TraceFn = std::function<void(std::string_view event, const std::string& payload)>;
  static void SetTrace(TraceFn fn);
  static bool Tracing();
  static void Trace(std::string_view event, const std::string& payload);
  // Removes every handler of every event (between independent runs in one process).
  static void ClearAllHandlers();

  // ---- physics layers ----
  static int GetLayerCreep() { return 31; }
  static int GetLayerCreepF() { return 30; }
  static int GetLayerTower() { return 29; }
  static int GetLayerShootObject() { return 28; }
  static int GetLayerPlatform() { return 27; }
  static int GetLayerTerrain() { return 26; }
  static int GetLayerUI() { return 5; }

  // ---- databases ----
  static inline std::vector<Ref<UnitTower>> towerDBList;
  static inline std::vector<Ability*> abilityDBList;
  static inline std::vector<Perk*> perkDBList;
  static inline std::vector<Ref<FPSWeapon>> fpsWeaponDBList;
  static inline bool init = false;

  static void InitDB();
  // Forgets the loaded lists so the next InitDB reads the databases again (tests, tools).
  static void ResetDB();
  static std::vector<Ref<UnitTower>> GetTowerDBList() { return towerDBList; }
  static std::vector<Ability*> GetAbilityDBList() { return abilityDBList; }
  static std::vector<Perk*> GetPerkDBList() { return perkDBList; }
  static std::vector<Ref<FPSWeapon>> GetFpsWeaponDBList() { return fpsWeaponDBList; }
  static UnitTower* GetDBTower(int catalogID);
  static FPSWeapon* GetDBFpsWeapon(int catalogID);
  static Ability* GetDBAbility(int id);
  static Perk* GetDBPerk(int id);

  // ---- range query ----
  // Live units whose position lies within `range` of `pos` and farther than `minRange` from it.
  static std::vector<Unit*> GetUnitInRange(Vec3 pos, float range, LayerSet mask);
  static std::vector<Unit*> GetUnitInRange(Vec3 pos, float range, float minRange, LayerSet mask);
  // The same into a list the caller keeps (no allocation once it has grown).
  static void GetUnitInRange(Vec3 pos, float range, float minRange, LayerSet mask, std::vector<Unit*>& out);

  // ---- touch helpers ----
  static Vec3 GetTouchPosition(int pointerID);
  static bool IsTouchStarting(int pointerID);
  static bool IsTouchEnding(int pointerID);
};

}  // namespace orvan
