#include "core/orvan.h"

#include <fmt/format.h>

#include "core/databases.h"
#include "firstperson/fps_weapon.h"
#include "progression/ability.h"
#include "progression/perk.h"
#include "units/unit.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"

namespace orvan {

namespace {
Orvan::TraceFn g_trace;

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      out += fmt::format("\\u{:04x}", static_cast<int>(c));
      continue;
    }
    out += c;
  }
  return out + "\"";
}
std::string UnitJson(const Component* u) {
  if (!u) return "{\"unit\":null}";
  return fmt::format("{{\"unit\":{},\"id\":{}}}", Quote(u->gameObject().name()), u->objectId().index);
}
std::string ItemJson(const OrvanItem* item) {
  if (!item) return "{\"item\":null}";
  return fmt::format("{{\"item\":{},\"id\":{}}}", Quote(item->name), item->ID);
}
}  // namespace

void Orvan::SetTrace(TraceFn fn) { g_trace = std::move(fn); }
bool Orvan::Tracing() { return static_cast<bool>(g_trace); }
void Orvan::Trace(std::string_view event, const std::string& payload) {
  if (g_trace) g_trace(event, payload);
}

#define ORV_TRACE(name, payload) \
  if (g_trace) g_trace(name, payload)

void Orvan::OnGameMessage(const std::string& msg) {
  ORV_TRACE("onGameMessageE", fmt::format("{{\"msg\":{}}}", Quote(msg)));
  onGameMessageE.Raise(msg);
}
void Orvan::OnLife(int v) {
  ORV_TRACE("onLifeE", fmt::format("{{\"value\":{}}}", v));
  onLifeE.Raise(v);
}
void Orvan::OnFastForward(bool ff) {
  ORV_TRACE("onFastForwardE", fmt::format("{{\"flag\":{}}}", ff));
  onFastForwardE.Raise(ff);
}
void Orvan::OnGameOver(bool won) {
  ORV_TRACE("onGameOverE", fmt::format("{{\"won\":{}}}", won));
  onGameOverE.Raise(won);
}
void Orvan::OnNewWave(int id) {
  ORV_TRACE("onNewWaveE", fmt::format("{{\"wave\":{}}}", id));
  onNewWaveE.Raise(id);
}
void Orvan::OnWaveCleared(int id) {
  ORV_TRACE("onWaveClearedE", fmt::format("{{\"wave\":{}}}", id));
  onWaveClearedE.Raise(id);
}
void Orvan::OnEnableSpawn() {
  ORV_TRACE("onEnableSpawnE", "{}");
  onEnableSpawnE.Raise();
}
void Orvan::OnSpawnTimer(float t) {
  ORV_TRACE("onSpawnTimerE", fmt::format("{{\"time\":{:.3f}}}", t));
  onSpawnTimerE.Raise(t);
}
void Orvan::OnResource(const RscValues& list) {
  ORV_TRACE("onResourceE", fmt::format("{{\"values\":[{}]}}", fmt::join(list, ",")));
  onResourceE.Raise(list);
}
void Orvan::OnDragNDrop(bool flag) {
  ORV_TRACE("onDragNDropE", fmt::format("{{\"flag\":{}}}", flag));
  onDragNDropE.Raise(flag);
}
void Orvan::OnNewBuildableTower(UnitTower* t) {
  ORV_TRACE("onNewBuildableTowerE", UnitJson(t));
  onNewBuildableTowerE.Raise(t);
}
void Orvan::OnNewUnit(Unit* u) {
  ORV_TRACE("onNewUnitE", UnitJson(u));
  onNewUnitE.Raise(u);
}
void Orvan::OnUnitDamaged(Unit* u) {
  ORV_TRACE("onUnitDamagedE", UnitJson(u));
  onUnitDamagedE.Raise(u);
}
void Orvan::OnUnitCreepDestroyed(UnitCreep* u) {
  ORV_TRACE("onCreepDestroyedE", UnitJson(u));
  onCreepDestroyedE.Raise(u);
}
void Orvan::OnCreepDestination(UnitCreep* u) {
  ORV_TRACE("onCreepDestinationE", UnitJson(u));
  onCreepDestinationE.Raise(u);
}
void Orvan::OnTowerConstructing(UnitTower* t) {
  ORV_TRACE("onTowerConstructingE", UnitJson(t));
  onTowerConstructingE.Raise(t);
}
void Orvan::OnTowerConstructed(UnitTower* t) {
  ORV_TRACE("onTowerConstructedE", UnitJson(t));
  onTowerConstructedE.Raise(t);
}
void Orvan::OnTowerUpgrading(UnitTower* t) {
  ORV_TRACE("onTowerUpgradingE", UnitJson(t));
  onTowerUpgradingE.Raise(t);
}
void Orvan::OnTowerUpgraded(UnitTower* t) {
  ORV_TRACE("onTowerUpgradedE", UnitJson(t));
  onTowerUpgradedE.Raise(t);
}
void Orvan::OnTowerSold(UnitTower* t) {
  ORV_TRACE("onTowerSoldE", UnitJson(t));
  onTowerSoldE.Raise(t);
}
void Orvan::OnUnitTowerDestroyed(UnitTower* t) {
  ORV_TRACE("onTowerDestroyedE", UnitJson(t));
  onTowerDestroyedE.Raise(t);
}
void Orvan::OnNewAbility(Ability* a) {
  ORV_TRACE("onNewAbilityE", ItemJson(a));
  onNewAbilityE.Raise(a);
}
void Orvan::OnAbilityActivated(Ability* a) {
  ORV_TRACE("onAbilityActivatedE", ItemJson(a));
  onAbilityActivatedE.Raise(a);
}
void Orvan::OnAbilityTargetSelectModeE(bool flag) {
  ORV_TRACE("onAbilitySelectingTargetE", fmt::format("{{\"flag\":{}}}", flag));
  onAbilitySelectingTargetE.Raise(flag);
}
void Orvan::OnAbilityReady(Ability* a) {
  ORV_TRACE("onAbilityReadyE", ItemJson(a));
  onAbilityReadyE.Raise(a);
}
void Orvan::OnEnergyFull() {
  ORV_TRACE("onEnergyFullE", "{}");
  onEnergyFullE.Raise();
}
void Orvan::OnFPSMode(bool flag) {
  ORV_TRACE("onFPSModeE", fmt::format("{{\"flag\":{}}}", flag));
  onFPSModeE.Raise(flag);
}
void Orvan::OnFPSShoot() {
  ORV_TRACE("onFPSShootE", "{}");
  onFPSShootE.Raise();
}
void Orvan::OnFPSReload(bool flag) {
  ORV_TRACE("onFPSReloadE", fmt::format("{{\"flag\":{}}}", flag));
  onFPSReloadE.Raise(flag);
}
void Orvan::OnFPSSwitchWeapon() {
  ORV_TRACE("onFPSSwitchWeaponE", "{}");
  onFPSSwitchWeaponE.Raise();
}
void Orvan::OnFPSSwitchCamera() {
  ORV_TRACE("onFPSSwitchCameraE", "{}");
  onFPSSwitchCameraE.Raise();
}
void Orvan::OnPerkPurchased(Perk* p) {
  ORV_TRACE("onPerkPurchasedE", ItemJson(p));
  onPerkPurchasedE.Raise(p);
}
void Orvan::OnPerkPoint() {
  ORV_TRACE("onPerkPointE", "{}");
  onPerkPointE.Raise();
}

void Orvan::ClearAllHandlers() {
  onGameMessageE.Clear(); onLifeE.Clear(); onFastForwardE.Clear(); onGameOverE.Clear();
  onNewWaveE.Clear(); onWaveClearedE.Clear(); onEnableSpawnE.Clear(); onSpawnTimerE.Clear();
  onResourceE.Clear(); onDragNDropE.Clear(); onNewBuildableTowerE.Clear(); onNewUnitE.Clear();
  onUnitDamagedE.Clear(); onCreepDestroyedE.Clear(); onCreepDestinationE.Clear();
  onTowerConstructingE.Clear(); onTowerConstructedE.Clear(); onTowerUpgradingE.Clear();
  onTowerUpgradedE.Clear(); onTowerSoldE.Clear(); onTowerDestroyedE.Clear(); onNewAbilityE.Clear();
  onAbilityActivatedE.Clear(); onAbilitySelectingTargetE.Clear(); onAbilityReadyE.Clear();
  onEnergyFullE.Clear(); onFPSModeE.Clear(); onFPSShootE.Clear(); onFPSReloadE.Clear();
  onFPSSwitchWeaponE.Clear(); onFPSSwitchCameraE.Clear(); onPerkPurchasedE.Clear(); onPerkPointE.Clear();
}

void Orvan::InitDB() {
  if (init) return;
  init = true;
  towerDBList = TowerDB::Load();
  abilityDBList.clear();
  for (Ability& a : AbilityDB::Load()) abilityDBList.push_back(&a);
  perkDBList.clear();
  for (Perk& p : PerkDB::Load()) perkDBList.push_back(&p);
  fpsWeaponDBList = FPSWeaponDB::Load();
}

void Orvan::ResetDB() {
  init = false;
  towerDBList.clear();
  abilityDBList.clear();
  perkDBList.clear();
  fpsWeaponDBList.clear();
}

UnitTower* Orvan::GetDBTower(int catalogID) {
  for (auto& t : towerDBList)
    if (t && t->catalogID == catalogID) return t.get();
  return nullptr;
}
FPSWeapon* Orvan::GetDBFpsWeapon(int catalogID) {
  for (auto& w : fpsWeaponDBList)
    if (w && w->catalogID == catalogID) return w.get();
  return nullptr;
}
Ability* Orvan::GetDBAbility(int id) {
  for (Ability* a : abilityDBList)
    if (a && a->ID == id) return a;
  return nullptr;
}
Perk* Orvan::GetDBPerk(int id) {
  for (Perk* p : perkDBList)
    if (p && p->ID == id) return p;
  return nullptr;
}

std::vector<Unit*> Orvan::GetUnitInRange(Vec3 pos, float range, LayerSet mask) { return GetUnitInRange(pos, range, 0, mask); }
std::vector<Unit*> Orvan::GetUnitInRange(Vec3 pos, float range, float minRange, LayerSet mask) {
  std::vector<Unit*> out;
  GetUnitInRange(pos, range, minRange, mask, out);
  return out;
}

}  // namespace orvan

namespace orvan {

Vec3 Orvan::GetTouchPosition(int pointerID) {
  const Touch* t = Input::FindTouch(pointerID);
  return t ? Vec3{t->position.x, t->position.y, 0} : Vec3{0, -50, 0};
}
bool Orvan::IsTouchStarting(int pointerID) {
  const Touch* t = Input::FindTouch(pointerID);
  return t && t->phase == TouchPhase::Began;
}
bool Orvan::IsTouchEnding(int pointerID) {
  const Touch* t = Input::FindTouch(pointerID);
  return t && t->phase == TouchPhase::Ended;
}

}  // namespace orvan
