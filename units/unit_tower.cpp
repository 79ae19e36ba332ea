/*
 * Runs a tower from placement to removal. InitTower fits the price lists, sets the refund base and
 * starts the routine for the tower's kind. Build and UnBuild both go through ConstructionRoutine,
 * whose state holds back the area, resource and mine routines until it ends. Upgrade charges
 * first, then either steps to the tower's next stat level or swaps in another tower that inherits
 * its ID, node and refund base. Sale and destruction meet in RemoveFromGame, which frees the node.
 * Sample copies are prepared by SetAsSampleTower and moved by DragNDropRoutine, which leaves the
 * actual building to BuildManager.
 */
#include "units/unit_tower.h"

#include <cmath>

#include "core/game_control.h"
#include "core/number_text.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "paths/build_manager.h"
#include "paths/indicator_control.h"
#include "paths/platform_td.h"
#include "platform/camera.h"
#include "platform/colliders.h"
#include "platform/input.h"
#include "platform/render.h"
#include "progression/perk_manager.h"
#include "support/object_pool.h"

namespace orvan {
ORV_REGISTER_COMPONENT(UnitTower);

namespace {
// Makes a price list exactly one entry per resource kind.
void FitToResources(RscValues& list, size_t n) {
  while (list.size() < n) list.push_back(0);
  while (list.size() > n) list.pop_back();
}
}  // namespace

void UnitTower::DescribeFields(FieldVisitor& v) {
  Unit::DescribeFields(v);
  // "type" names the component kind in data files, so the tower's kind goes by another key.
  ORV_FIELD_AS("towerType", type);
  ORV_FIELD(targetMode);
  ORV_FIELD(disableInBuildManager);
  ORV_FIELD(canBeSold);
  ORV_FIELD(disableFPS);
  ORV_FIELD(FPSWeaponID);
  ORV_FIELD(nextLevelTowerList);
  ORV_FIELD(prevLevelTower);
  ORV_FIELD(value);
  ORV_FIELD(hideWhenBuilding);
  ORV_FIELD(buildingEffect);
  ORV_FIELD(destroyBuildingEffect);
  ORV_FIELD(destroyBuildingDuration);
  ORV_FIELD(builtEffect);
  ORV_FIELD(destroyBuiltEffect);
  ORV_FIELD(destroyBuiltDuration);
  ORV_FIELD(level);
  ORV_FIELD(occupiedPlatform);
  ORV_FIELD(srcTower);
}

void UnitTower::Awake() {
  isTower = true;
  gameObject().SetLayer(Orvan::GetLayerTower());
  Unit::Awake();
  // Removing empty entries shifts the later ones down: {none, B} becomes {B}, so B is then upgrade
  // option 0.
  std::erase_if(nextLevelTowerList, [](const Ref<UnitTower>& t) { return !t; });
  // InitTower clamps its index to size - 1, so at least one stat level must exist.
  if (stats.empty()) stats.push_back(UnitStat());
}

void UnitTower::IterateTargetPriority(int i) {
  // A step past either end lands on the opposite end without carrying a remainder: 4 + 1 gives 0,
  // 0 - 1 gives 4, and 3 + 4 also gives 0.
  int p = static_cast<int>(targetPriority) + i;
  if (p > 4) p = 0;
  else if (p < 0) p = 4;
  targetPriority = static_cast<_TargetPriority>(p);
}

void UnitTower::ChangeScanAngle(int angle) {
  // The base class goes first, so the indicator is told only after the angle has been handed on.
  Unit::ChangeScanAngle(angle);
  IndicatorControl::TowerScanAngleChanged(this);
}

// ---------------------------------------------------------------- set-up and behaviour

void UnitTower::InitTower(int ID) {
  Unit::Init();
  instanceID = ID;
  const size_t kinds = static_cast<size_t>(ResourceManager::GetResourceCount());
  // Every level is prepared here, not just the active one, so UpgradeToNextStat needs no second
  // pass. Equal list lengths also let AddValue pair entries by index.
  for (UnitStat& s : stats) {
    s.slow.effectID = instanceID;
    s.dot.effectID = instanceID;
    s.buff.effectID = instanceID;
    FitToResources(s.rscGain, kinds);
    FitToResources(s.cost, kinds);
  }
  // The refund base is a copy of the level's list price, one entry per resource kind; adding
  // to it later must never change the stat block's price.
  value = stats[static_cast<size_t>(std::clamp(currentActiveStat, 0, static_cast<int>(stats.size()) - 1))].cost;

  auto setTargetLayers = [this] {
    LayerSet ground = LayerSet::Of(Orvan::GetLayerCreep()), air = LayerSet::Of(Orvan::GetLayerCreepF());
    // Hybrid is the case left over and takes both creep layers. The mask is set before the
    // routines start because AOERoutine reads it on each pulse.
    maskTarget = targetMode == _TargetMode::Air ? air : targetMode == _TargetMode::Ground ? ground : (ground | air);
  };
  switch (type) {
    case _TowerType::Turret:
      setTargetLayers();
      StartRoutine(ScanForTargetRoutine());
      StartRoutine(TurretRoutine());
      break;
    case _TowerType::AOE:
      setTargetLayers();
      StartRoutine(AOERoutine());
      break;
    case _TowerType::Support:
      maskTarget = LayerSet::Of(Orvan::GetLayerTower());
      StartRoutine(SupportRoutine());
      break;
    case _TowerType::Resource: StartRoutine(ResourceRoutine()); break;
    // Mines leave maskTarget alone, as MineRoutine builds its own ground mask. Blockers start no
    // routine at all.
    case _TowerType::Mine: StartRoutine(MineRoutine()); break;
    case _TowerType::Block: break;
  }
}

void UnitTower::SetPlatform(PlatformTD* platform, NodeTD* node) {
  occupiedPlatform = platform;
  occupiedNode = node;
}

Routine UnitTower::AOERoutine() {
  std::vector<Unit*> inRange;  // one list for every pulse of this tower
  // A new tower waits one full cooldown before its first pulse. The wait itself is not paused by a
  // stun; only the pulse is held, and it goes off on the first frame the tower is free.
  co_await Seconds(GetCooldown());
  while (true) {
    if (!stunned && !IsInConstruction()) {
      Orvan::GetUnitInRange(thisT.position(), GetRange(), 0, maskTarget, inRange);
      for (Unit* u : inRange) {
        AttackInstance att(this, u);
        att.Process();
        u->ApplyEffect(att);
      }
      SpawnEffectObject(GetRange());  // the pulse reaches as far as the tower strikes
      // The cooldown is read again after each pulse, so a changed value counts from the next wait
      // on.
      co_await Seconds(GetCooldown());
    } else {
      co_await NextFrame();
    }
  }
}

Routine UnitTower::ResourceRoutine() {
  co_await Seconds(GetCooldown());
  while (true) {
    if (!stunned && !IsInConstruction()) {
      SpawnEffectObject();
      // The gain is looked up at each payout, so after a stat upgrade the next payout uses the new
      // level's list.
      ResourceManager::GainResource(CurrentStat().rscGain, PerkManager::GetRscTowerGain(), true);
      co_await Seconds(GetCooldown());
    } else {
      co_await NextFrame();
    }
  }
}

Routine UnitTower::MineRoutine() {
  const LayerSet ground = LayerSet::Of(Orvan::GetLayerCreep());
  std::vector<Collider*> found;
  while (true) {
    if (!destroyed && !IsInConstruction()) {
      // Two radii are at work: a ground creep within GetRange sets the mine off, and then the
      // units within GetAOERadius take the hit. With a range of 1 and an area radius of 3, a creep
      // 2 away does not trigger the mine but is struck once another does.
      Physics::OverlapSphere(thisT.position(), GetRange(), ground, found);
      if (!found.empty()) {
        ScratchList<Unit*> hit;
        Orvan::GetUnitInRange(thisT.position(), GetAOERadius(), 0, ground, *hit);
        for (Unit* u : *hit) {
          AttackInstance att(this, u);
          att.Process();
          u->ApplyEffect(att);
        }
        SpawnEffectObject(GetAOERadius());
        // A mine works once: Destroyed raises the event and frees the node, and the return stops
        // the polling.
        Destroyed(0);
        co_return;
      }
    }
    co_await Seconds(0.1f);
  }
}

// ---------------------------------------------------------------- construction

void UnitTower::Build(bool isUpgrade) {
  // The duration comes from the active level. UpgradeToNextStat raises the level before calling
  // this, so an upgrade takes the new level's build time.
  StartRoutine(ConstructionRoutine(isUpgrade, CurrentStat().buildDuration, false));
}

void UnitTower::Sell() {
  // canBeSold is checked only here; calling UnBuild directly goes past it.
  if (canBeSold) UnBuild();
}

void UnitTower::UnBuild() {
  // One sale at a time: a second tap would start a second deconstruction and refund twice.
  if (destroyed || construction == _Construction::Deconstructing) return;
  StartRoutine(ConstructionRoutine(false, CurrentStat().unBuildDuration, true));
}

void UnitTower::SetChildRenderers(bool on) {
  static std::vector<MeshRenderer*> renderers;  // nothing below calls back in here
  gameObject().GetComponentsInChildren(renderers, true);
  for (MeshRenderer* r : renderers)
    if (r->gameObject() != gameObject()) r->visible = on;
}

void UnitTower::PlaceEffect(SceneObject effect, bool destroyAfter, float duration) {
  if (!effect) return;
  ObjectPoolManager::Spawn(effect, thisT.position(), thisT.rotation(), destroyAfter ? duration : -1);
}

Routine UnitTower::ConstructionRoutine(bool isUpgrade, float duration, bool reverse) {
  // Set before the first wait, so IsInConstruction is already true when the events below are
  // raised.
  construction = reverse ? _Construction::Deconstructing : _Construction::Constructing;
  float t = 0;
  buildProgress = 0;
  if (hideWhenBuilding) SetChildRenderers(false);
  if (isUpgrade) Orvan::OnTowerUpgrading(this);
  else Orvan::OnTowerConstructing(this);
  PlaceEffect(buildingEffect, destroyBuildingEffect, destroyBuildingDuration);

  co_await NextFrame();
  if (reverse) PlayAnimDeconstruct();
  else PlayAnimConstruct();
  co_await NextFrame();

  while (true) {
    t += Time::deltaTime();
    // A zero duration finishes at once (and never divides by zero).
    float p = duration > 0 ? t / duration : 1.0f;
    // With a duration of 2 and t at 0.5, building shows 0.25 and selling 0.75. The last step can
    // overshoot the 0 to 1 range, so the value is set to 1 after the loop.
    buildProgress = reverse ? 1.0f - p : p;
    if (t > duration) break;
    co_await NextFrame();
  }

  // Cleared before the closing events, so their listeners see a tower that is no longer under
  // construction.
  construction = _Construction::None;
  buildProgress = 1;
  if (!reverse) {
    SetChildRenderers(true);
    if (isUpgrade) Orvan::OnTowerUpgraded(this);
    else Orvan::OnTowerConstructed(this);
    PlaceEffect(builtEffect, destroyBuiltEffect, destroyBuiltDuration);
  } else {
    // The refund and the sold event come before removal, while the tower still holds its platform
    // and node. A sale does not pass through Destroyed, so no destroyed event is raised.
    ResourceManager::GainResource(GetValue(), nullptr, true);
    Orvan::OnTowerSold(this);
    RemoveFromGame();
  }
}

// An idle tower reports 0 although the field rests at 1, so 0 alone does not tell a tower just
// begun from one not being built.
float UnitTower::GetBuildProgress() const { return construction == _Construction::None ? 0 : buildProgress; }

// ---------------------------------------------------------------- prices and upgrades

RscValues UnitTower::GetCost(int ID) {
  float m;
  const RscValues* base = nullptr;
  // A sample quotes the purchase price of its current level. A placed tower quotes its next step:
  // its own next stat level first, and only after the last one the first level of option ID. A
  // perk value of 0.1 turns a price of 50 into 45.
  if (isSampleTower) {
    m = 1 - PerkManager::GetTowerBuildCost(catalogID);
    base = &CurrentStat().cost;
  } else {
    m = 1 - PerkManager::GetTowerUpgradeCost(catalogID);
    if (currentActiveStat + 1 < static_cast<int>(stats.size())) {
      base = &stats[static_cast<size_t>(currentActiveStat + 1)].cost;
    } else if (ID >= 0 && ID < static_cast<int>(nextLevelTowerList.size()) && nextLevelTowerList[ID] &&
               !nextLevelTowerList[ID]->stats.empty()) {
      base = &nextLevelTowerList[ID]->stats[0].cost;
    } else {
      Log::Message("no next level tower?", gameObject());
      return {};
    }
  }
  RscValues out;
  out.reserve(base->size());
  for (int c : *base) out.push_back(mathf::RoundToInt(static_cast<float>(c) * m));
  return out;
}

RscValues UnitTower::GetValue() const {
  // Only the returned copy is scaled: a base of 100 at a ratio of 0.5 gives 50, while value stays
  // at 100 for later upgrades to add to.
  float ratio = GameControl::GetSellTowerRefundRatio();
  RscValues out;
  out.reserve(value.size());
  for (int v : value) out.push_back(mathf::ToInt(static_cast<float>(v) * ratio));
  return out;
}

void UnitTower::AddValue(const RscValues& list) {
  // Stops at the shorter list, so value keeps its length: {100, 20} plus {50} gives {150, 20}.
  for (size_t i = 0; i < value.size() && i < list.size(); ++i) value[i] += list[i];
}

int UnitTower::ReadyToBeUpgrade() const {
  // The result is the number of choices to offer. Remaining stat levels come first and count as
  // one choice, even when several next towers are listed.
  if (currentActiveStat < static_cast<int>(stats.size()) - 1) return 1;
  if (nextLevelTowerList.size() >= 2 && nextLevelTowerList[1]) return 2;
  if (!nextLevelTowerList.empty() && nextLevelTowerList[0]) return 1;
  return 0;
}

std::string UnitTower::Upgrade(int ID) {
  bool moreStats = currentActiveStat < static_cast<int>(stats.size()) - 1;
  if (nextLevelTowerList.empty() && !moreStats) return "Tower is at maximum level!";
  if (!moreStats && (ID < 0 || ID >= static_cast<int>(nextLevelTowerList.size()) || !nextLevelTowerList[ID])) {
    // The tower view never asks for an option that does not exist; refuse without charging.
    Log::Message("no next level tower?", gameObject());
    return "Tower is at maximum level!";
  }
  RscValues price = GetCost(ID);
  // -1 means that no resource falls short. All refusals come before SpendResource, and an empty
  // string from this method means success.
  if (ResourceManager::HasSufficientResource(price) != -1) return "Insufficient Resource";
  ResourceManager::SpendResource(price);
  // GetCost also prefers the next stat level, so the price charged matches the step taken.
  if (moreStats) return UpgradeToNextStat();
  return UpgradeToNextTower(ID);
}

std::string UnitTower::UpgradeToNextStat() {
  // level keeps counting across tower swaps, while currentActiveStat indexes this tower's own
  // stats. The index must rise before AddValue, which adds the new level's list price, not the
  // perk-reduced price that was paid.
  level += 1;
  currentActiveStat += 1;
  AddValue(CurrentStat().cost);
  Build(true);
  return "";
}

std::string UnitTower::UpgradeToNextTower(int ID) {
  if (ID < 0 || ID >= static_cast<int>(nextLevelTowerList.size()) || !nextLevelTowerList[ID]) return "";
  UnitTower* t = Instantiate(nextLevelTowerList[ID].get(), thisT.position(), thisT.rotation());
  if (!t) return "";
  // InitTower must come before AddValue because it overwrites value with the new tower's own
  // price. An old base of 100 and a new price of 150 then give 250. Passing instanceID on keeps
  // the same ID.
  t->InitTower(instanceID);
  t->occupiedPlatform = occupiedPlatform;
  t->occupiedNode = occupiedNode;
  t->AddValue(value);
  t->level = level + 1;
  t->Build(true);
  GameControl::SelectTower(t);
  // The new tower takes over the node: no destroyed event and no platform update.
  IndicatorControl::TowerRemoved(this);
  occupiedPlatform = nullptr;
  occupiedNode = nullptr;
  Destroy(gameObject());
  return "";
}

// ---------------------------------------------------------------- removal

void UnitTower::Destroyed(float delay) {
  // RemoveFromGame sets the flag too, so a tower already sold raises no destroyed event
  // afterwards.
  if (destroyed) return;
  destroyed = true;
  Orvan::OnUnitTowerDestroyed(this);
  RemoveFromGame();
}

void UnitTower::RemoveFromGame() {
  IndicatorControl::TowerRemoved(this);
  destroyed = true;
  // The node belongs to the platform's grid, so it is used only while the platform exists. Both
  // fields are cleared before the call, so code reached from UnbuildTower finds the tower already
  // detached.
  if (PlatformTD* p = occupiedPlatform.get()) {
    NodeTD* n = occupiedNode;
    occupiedPlatform = nullptr;
    occupiedNode = nullptr;
    p->UnbuildTower(n);
  }
  // The base version is named explicitly: the override would return at once because destroyed is
  // already set. The animation's result is passed as the delay.
  Unit::Destroyed(PlayAnimDestroyed());
}

// ---------------------------------------------------------------- samples and drag-and-drop

void UnitTower::SetAsSampleTower(UnitTower* tower) {
  isSampleTower = true;
  // The drag later builds from this source tower, not from the copy. The copy is parked far above
  // the scene until it is moved.
  srcTower = tower;
  thisT = gameObject();
  gameObject().SetPosition({0, 99999, 0});
  const size_t kinds = static_cast<size_t>(ResourceManager::GetResourceCount());
  for (UnitStat& s : stats) FitToResources(s.cost, kinds);
}

Routine UnitTower::DragNDropRoutine(int pointerID) {
  GameControl::SelectTower(this);
  co_await NextFrame();
  Orvan::OnDragNDrop(true);
  inDragNDropRoutine = true;
  // The flag is shared by the whole class, so ExitDragNDrop can end the drag from outside; the
  // loop notices at its next check.
  while (inDragNDropRoutine) {
    if (Input::GetActionDown(Action::Cancel)) break;
    // A negative pointerID means the mouse, otherwise it names a touch.
    Vec3 cursor = pointerID < 0 ? Input::mousePosition() : Orvan::GetTouchPosition(pointerID);
    BuildInfo info = BuildManager::CheckBuildPoint(cursor, catalogID);
    if (info.status == _TileStatus::NoPlatform) {
      if (Camera* cam = Camera::main()) {
        Ray ray = cam->ScreenPointToRay(cursor);
        RaycastHit hit;
        // Away from a platform the copy follows the surface under the cursor, or floats 30 units
        // along the ray when nothing is hit.
        if (Physics::Raycast(ray, hit)) thisT.SetPosition(hit.point);
        else thisT.SetPosition(ray.GetPoint(30));
      }
    } else {
      thisT.SetPosition(info.position);
      if (info.platform) thisT.SetRotation(info.platform->gameObject().rotation());
    }
    IndicatorControl::SetBuildTileIndicator(info);
    BuildManager::SetDragPlacement(this, info);
    bool onUI = Input::IsPointerOverUI(pointerID);
    auto tryBuild = [&] {
      // Letting go over the interface still ends the drag, but builds nothing.
      if (onUI) return;
      std::string msg = BuildManager::_BuildTower(srcTower.get(), &info);
      if (!msg.empty()) Orvan::OnGameMessage(msg);
    };
    if (pointerID < 0) {
      if (Input::GetMouseButtonDown(0)) {
        tryBuild();
        break;
      }
      if (Input::GetMouseButtonDown(1)) break;
    } else if (Orvan::IsTouchEnding(pointerID)) {
      tryBuild();
      break;
    }
    co_await NextFrame();
  }
  // Every way out of the loop arrives here, so the flag, the indicators and the copy are reset
  // whether a tower was built or not.
  inDragNDropRoutine = false;
  BuildManager::SetDragPlacement(nullptr, {});
  Orvan::OnDragNDrop(false);
  IndicatorControl::SetDragNDropPhase(false);
  gameObject().SetActive(false);
}

// ---------------------------------------------------------------- description

std::string UnitTower::GetDespStats() {
  const UnitStat& st = CurrentStat();
  if (st.useCustomDesp) return st.desp;
  std::string text;
  switch (type) {
    case _TowerType::Turret:
    case _TowerType::AOE:
    case _TowerType::Mine: {
      float mn = GetDamageMin(), mx = GetDamageMax();
      // Equal bounds print one number; 5 and 8 print as 5-8.
      if (mx > 0) text = "Damage:\t\t " + (mn == mx ? FormatNumber(mx) : FormatNumber(mn) + "-" + FormatNumber(mx));
      if (GetAOERadius() > 0) text += " (AOE)";
      if (type != _TowerType::Mine && GetCooldown() > 0)
        text += "\nCooldown:\t " + FormatNumber(GetCooldown(), 1) + "s";
      // Each effect line below starts with its own line break, so this extra one leaves a blank
      // line after the basic figures.
      if (!text.empty()) text += "\n";
      if (GetCritChance() > 0) text += "\n" + FormatNumber(GetCritChance() * 100) + "% Chance to score critical hit";
      Stun stun = GetStun();
      if (stun.IsValid()) text += "\n" + FormatNumber(stun.chance * 100) + "% Chance to stuns target";
      Slow slow = GetSlow();
      if (slow.IsValid()) text += "\nSlows target for " + FormatNumber(slow.duration, 1) + " seconds";
      Dot dot = GetDot();
      if (dot.GetTotalDamage() > 0)
        text += "\nDamage target by " + FormatNumber(dot.GetTotalDamage()) + " over " + FormatNumber(dot.duration) +
                "s";
      if (DamageShieldOnly()) text += "\nDamage target's shield only";
      if (GetShieldBreak() > 0) text += "\n" + FormatNumber(GetShieldBreak() * 100) + "% Chance to break shield";
      if (GetShieldPierce() > 0)
        text += "\n" + FormatNumber(GetShieldPierce() * 100) + "% Chance to pierce shield";
      InstantKill ik = GetInstantKill();
      if (ik.IsValid()) text += "\n" + FormatNumber(ik.chance * 100) + "% Chance to kill target instantly";
      break;
    }
    case _TowerType::Support: {
      const orvan::Buff& b = st.buff;
      if (b.damageBuff > 0) text += "Damage Buff: " + FormatNumber(b.damageBuff * 100) + "%";
      if (b.cooldownBuff > 0) text += "\nCooldown Buff: " + FormatNumber(b.cooldownBuff * 100) + "%";
      if (b.rangeBuff > 0) text += "\nRange Buff: " + FormatNumber(b.rangeBuff * 100) + "%";
      if (b.criticalBuff > 0) text += "\nCritical Buff: " + FormatNumber(b.criticalBuff * 100) + "%";
      if (b.hitBuff > 0) text += "\nHit Buff: " + FormatNumber(b.hitBuff * 100) + "%";
      if (b.dodgeBuff > 0) text += "\nDodge Buff: " + FormatNumber(b.dodgeBuff * 100) + "%";
      if (!text.empty()) text += "\n";
      float r = b.regenHP;
      if (r > 0) {
        // Rates below 1 are turned into whole points over a longer time: 0.25 reads as 1HP every
        // 4s, while 3 reads as 3HP every 1s.
        float a = r >= 1 ? r : 1, t = r >= 1 ? 1 : 1 / r;
        text += "\nRegen " + FormatNumber(a) + "HP every " + FormatNumber(t) + "s";
      }
      break;
    }
    case _TowerType::Resource: text = "Regenerate resource overtime"; break;
    case _TowerType::Block: break;
  }
  return text;
}

}  // namespace orvan
