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
  // ---- events (core/hub_events.def lists them) ----
  // Each event's sink, `Orvan::onLifeE` ...: a component listens with
  // `Listen(Orvan::onLifeE, [this](int v) { ... })` in OnEnable, other code keeps the
  // `Subscription` that `Orvan::onLifeE.Subscribe(...)` returns. Only the `On...` operations
  // raise them, and each raise is reported to the trace first.
#define ORV_HUB_EVENT(event, OnEvent, Arg, key) \
  static Sink<Arg>& event;                      \
  static void OnEvent(Arg key);
#define ORV_HUB_EVENT0(event, OnEvent) \
  static Sink<>& event;                \
  static void OnEvent();
#include "core/hub_events.def"
#undef ORV_HUB_EVENT
#undef ORV_HUB_EVENT0

  // Every raise is also reported here when set: the event's name and a one-line JSON payload.
  using TraceFn = std::function<void(std::string_view event, const std::string& payload)>;
  static void SetTrace(TraceFn fn);
  static bool Tracing();
  static void Trace(std::string_view event, const std::string& payload);
  // The trace's name of a unit: its template's name and a number counted per name in the run
  // ("Walker#3"), the same for the unit's whole life. "null" for none.
  static std::string TraceName(const Component* unit);
  // What the trace says of a game's moments beyond the hub's events (only when tracing).
  static void TraceCreepReleased(const Component* creep, int wave, int subWave);
  static void TraceHit(const Component* unit, const Component* by, float shieldDamage, float hpDamage, float shieldLeft,
                       float hpLeft);
  // `values` is the effect's own figures as JSON members (",\"duration\":1.000"), empty for an end.
  static void TraceEffect(const Component* unit, const char* effect, bool applied, const std::string& values = {});
  static void TraceTarget(const Component* unit, const Component* target);
  // Removes every handler of every event. Engine::Reset does it, and forgets the trace.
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
  // Live units whose colliders touch the sphere (no distance test), each once, in query order.
  static void OverlapUnits(Vec3 pos, float radius, LayerSet mask, std::vector<Unit*>& out);

  // ---- touch helpers ----
  static Vec3 GetTouchPosition(int pointerID);
  static bool IsTouchStarting(int pointerID);
  static bool IsTouchEnding(int pointerID);
};

}  // namespace orvan
