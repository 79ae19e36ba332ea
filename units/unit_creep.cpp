#include "units/unit_creep.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <fmt/format.h>

#include "core/game_control.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "platform/data_limits.h"
#include "paths/path_td.h"
#include "platform/colliders.h"
#include "progression/ability_manager.h"
#include "progression/perk_manager.h"
#include "support/object_pool.h"
#include "waves/spawn_manager.h"

#include "paths/build_manager.h"
#include "paths/path_finder.h"
#include "paths/platform_td.h"
#include "paths/sub_path.h"

namespace orvan {

ORV_REGISTER_COMPONENT(UnitCreep);

namespace {
// Said once per level: the field holds the most creeps there can be.
bool g_warnedFieldFull = false;
[[maybe_unused]] const bool g_fieldReset = [] {
  Engine::AddSceneResetHook([] { g_warnedFieldFull = false; });
  return true;
}();
}  // namespace

void UnitCreep::DescribeFields(FieldVisitor& v) {
  Unit::DescribeFields(v);
  // "type" in a data file names the component's kind, so the creep's own type goes by another key.
  ORV_FIELD_AS("creepType", type);
  ORV_FIELD(waveID);
  ORV_FIELD(flying);
  ORV_FIELD(stopToAttack);
  ORV_FIELD(rotateSpd);
  ORV_FIELD(moveSpeed);
  ORV_FIELD(rotateTowardsDestination);
  ORV_FIELD(rotateTowardsDestinationX);
  ORV_FIELD_MIN(lifeCost, 0);
  ORV_FIELD(lifeValue);
  ORV_FIELD(valueRscMin);
  ORV_FIELD(valueRscMax);
  ORV_FIELD(valueEnergyGain);
  ORV_FIELD(spawnUponDestroyed);
  ORV_FIELD_RANGE(spawnUponDestroyedCount, 0, limits::kMostCreepsSpawnedAtOnce);
  ORV_FIELD(spawnUnitHPMultiplier);
  ORV_FIELD(destinationEffObj);
  ORV_FIELD(autoDestroydestinationEff);
  ORV_FIELD(destinationEffDuration);
  ORV_FIELD(path);
}

void UnitCreep::Awake() {
  isCreep = true;
  gameObject().SetLayer(flying ? Orvan::GetLayerCreepF() : Orvan::GetLayerCreep());
  Unit::Awake();
  if (!gameObject().GetComponent<Collider>()) gameObject().AddComponent<SphereCollider>();
}

void UnitCreep::OnEnable() {
  Unit::OnEnable();
  countedInWave = false;
  Listen(SubPath::onPathChangedE, [this](SubPath* sp) { OnSubPathChanged(sp); });
}

void UnitCreep::Init(PathTD* p, int ID, int wID, UnitCreep* parentUnit) {
  Unit::Init();
  path = p;
  instanceID = ID;
  waveID = wID;
  ++routeRequest_;

  float d = p ? p->dynamicOffset : 0.0f;
  float ox = Random::Range(-d, d);
  float oz = Random::Range(-d, d);
  pathDynamicOffset = Vec3(ox, 0, oz);
  SceneObject self = gameObject();
  self.SetPosition(self.position() + pathDynamicOffset);

  if (!parentUnit) {
    waypointID = 1;
    subWaypointID = 0;
    if (p)
      SetSubPath(p->GetWPSectionPoints(1));
    else
      subPath.clear();
  } else {
    waypointID = parentUnit->waypointID;
    subWaypointID = parentUnit->subWaypointID;
    SetSubPath(parentUnit->subPath);
    defaultHP = parentUnit->defaultHP * parentUnit->spawnUnitHPMultiplier;
    HP = GetFullHP();
    defaultShield = parentUnit->defaultShield * parentUnit->spawnUnitHPMultiplier;
    shield = GetFullShield();
  }
  if (!p) Log::Warning("Creep started without a path: it stays where it is", self);

  distFromDestination = CalculateDistFromDestination();

  if (type == _CreepType::Offense) {
    maskTarget = LayerSet::Of(Orvan::GetLayerTower());
    StartRoutine(ScanForTargetRoutine());
    StartRoutine(TurretRoutine());
  } else if (type == _CreepType::Support) {
    maskTarget = LayerSet::Of(Orvan::GetLayerCreep()) | LayerSet::Of(Orvan::GetLayerCreepF());
    StartRoutine(SupportRoutine());
  }

  size_t kinds = static_cast<size_t>(std::max(0, ResourceManager::GetResourceCount()));
  valueRscMin.resize(kinds, 0);
  valueRscMax.resize(kinds, 0);

  PlayAnimSpawn();
}

void UnitCreep::SetSubPath(const std::vector<Vec3>& pathList) {
  if (&pathList == &subPath) {
    // Already ours (a child taking over its parent's list goes through a different object).
  } else if (flying && pathList.size() > 1) {
    Vec3 first = pathList.front(), last = pathList.back();
    subPath.resize(2);
    subPath[0] = first;
    subPath[1] = last;
  } else {
    ReserveFor(subPath, pathList.size());  // a longer section later finds room more often
    subPath.assign(pathList.begin(), pathList.end());
  }
  if (flying && subPath.size() > 1) subWaypointID = std::min(subWaypointID, 1);
  if (subWaypointID >= static_cast<int>(subPath.size())) subWaypointID = std::max(0, static_cast<int>(subPath.size()) - 1);
}

void UnitCreep::FixedUpdate() {
  Unit::FixedUpdate();
  if (stunned || destroyed) return;
  PathTD* p = path.get();
  if (!p) return;

  // An empty section (a platform with no route at all) counts as passed.
  bool reached = subPath.empty() || MoveToPoint(subPath[static_cast<size_t>(subWaypointID)]);
  if (!reached) return;
  switch (AdvanceOnRoute(waypointID, subWaypointID, subPath.size(), p->GetPathWPCount())) {
    case RouteStep::NextPoint: break;
    case RouteStep::NextSection: SetSubPath(p->GetWPSectionPoints(waypointID)); break;
    case RouteStep::PathEnd: ReachDestination(); break;
  }
}

namespace {
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

bool UnitCreep::MoveToPoint(Vec3 point) {
  if (type == _CreepType::Offense && stopToAttack && target) return false;
  ObjectNode* n = node();
  SceneObject self(n->id);
  const Vec3 target3 = point + pathDynamicOffset;
  const Vec3 pos = self.position();
  const Vec3 delta = target3 - pos;
  const float dist = delta.Magnitude();
  if (dist < 0.005f) return true;

  const float h = Time::deltaTime();
  if (rotateTowardsDestination && moveSpeed > 0) {
    Vec3 look = rotateTowardsDestinationX ? delta : Vec3(target3.x, pos.y, target3.z) - pos;
    if (look.SqrMagnitude() > 1e-12f) {
      Quat turned = TurnTowards(n, look, rotateSpd * h);
      // A root object already at that rotation stays as it is (the move below marks it moved).
      if (n->parent || !SameBits(turned, n->localRotation)) self.SetRotation(turned);
    }
  }
  const float step = moveSpeed * slowMultiplier * h;
  self.SetPosition(pos + delta / dist * std::min(dist, step));
  distFromDestination -= step;
  return false;
}

// Quat::Slerp(rotation, Quat::LookRotation(look), rate), reusing the last results where their
// inputs are the same bits.
Quat UnitCreep::TurnTowards(ObjectNode* n, Vec3 look, float rate) {
  TurnMemo& m = turn_;
  const Vec3 dir = look.Normalized();
  if (!m.hasLook || !SameBits(dir, m.dir)) {
    m.look = Quat::LookRotationAlong(dir, Vec3::Up());
    m.dir = dir;
    m.hasLook = true;
    m.hasTurn = false;
  }
  const Quat from = n->WorldRotation();
  if (!m.hasTurn || !SameBits(from, m.from) || !SameBits(rate, m.rate)) {
    m.to = Quat::Slerp(from, m.look, rate);
    m.from = from;
    m.rate = rate;
    m.hasTurn = true;
  }
  return m.to;
}

float UnitCreep::CalculateDistFromDestination() const {
  PathTD* p = path.get();
  if (!p) return 0.0f;
  float d = 0;
  if (!subPath.empty()) {
    size_t i = static_cast<size_t>(std::clamp(subWaypointID, 0, static_cast<int>(subPath.size()) - 1));
    d = Vec3::Distance(gameObject().position(), subPath[i]);
    for (; i + 1 < subPath.size(); ++i) d += Vec3::Distance(subPath[i], subPath[i + 1]);
  }
  return d + p->GetPathDistance(waypointID + 1);
}

void UnitCreep::ReachDestination() {
  PathTD* p = path.get();
  SceneObject self = gameObject();
  if (destinationEffObj)
    ObjectPoolManager::Spawn(destinationEffObj, self.position(), self.rotation(),
                             autoDestroydestinationEff ? destinationEffDuration : -1.0f);
  GameControl::OnCreepReachDestination(this);
  SpawnManager::OnCreepReachDestination(this);
  Orvan::OnCreepDestination(this);

  if (!p || !p->loop) {
    destroyed = true;
    float d = PlayAnimDestination();
    StartRoutine(ExitRoutine(d));
    return;
  }
  // Looping: walk on. The remaining distance keeps counting down across laps (it is measured
  // only at spawn and when an own route arrives), so a creep that has walked more laps ranks
  // nearer the end for "First" targeting, never farther.
  if (!p->IsLinearPath()) {
    subWaypointID = 0;
    waypointID = p->GetLoopPoint();
    SetSubPath(p->GetWPSectionPoints(waypointID));
  } else {
    waypointID = p->GetLoopPoint();
  }
}

Routine UnitCreep::ExitRoutine(float delay) {
  co_await Seconds(delay);
  ObjectPoolManager::Unspawn(gameObject());
}

void UnitCreep::Destroyed(float delay) {
  if (destroyed) return;
  destroyed = true;

  // One list for every kill: paying it out copies it before anything can kill again.
  static RscValues reward;
  reward.assign(valueRscMin.size(), 0);
  for (size_t i = 0; i < valueRscMin.size(); ++i) {
    int hi = i < valueRscMax.size() ? valueRscMax[i] : valueRscMin[i];
    reward[i] = Random::Range(valueRscMin[i], hi);
  }
  ResourceManager::GainResource(reward, PerkManager::GetRscCreepKilled(), true);
  AbilityManager::GainEnergy(static_cast<int>(std::clamp<long long>(
      static_cast<long long>(valueEnergyGain) + mathf::ToInt(PerkManager::GetEnergyCreepKilledModifier()), INT_MIN, INT_MAX)));
  if (lifeValue >= 1) GameControl::GainLife(lifeValue);

  if (spawnUponDestroyed && spawnUponDestroyedCount > 0) {
    SceneObject tmpl = spawnUponDestroyed->gameObject();
    SceneObject self = gameObject();
    for (int i = 0; i < spawnUponDestroyedCount; ++i) {
      // Creeps that split into creeps that split stop where the field is full.
      if (SpawnManager::GetActiveUnitCount() >= limits::kMostCreepsAlive) {
        if (!g_warnedFieldFull) {
          Log::Warning(fmt::format("{} creeps are on the field, the most there can be: destroyed creeps no longer split",
                                   limits::kMostCreepsAlive),
                       self);
          g_warnedFieldFull = true;
        }
        break;
      }
      float ox = Random::Range(-0.5f, 0.5f);
      float oz = Random::Range(-0.5f, 0.5f);
      SceneObject o = ObjectPoolManager::Spawn(tmpl, self.position() + Vec3(ox, 0, oz), self.rotation(), -1);
      UnitCreep* child = o.GetComponent<UnitCreep>();
      if (!child) continue;
      // A pooled copy may still carry a speed a sub-wave gave it earlier; a released child walks
      // at its own template's speed.
      child->moveSpeed = spawnUponDestroyed->moveSpeed;
      child->waveID = waveID;
      int id = SpawnManager::AddDestroyedSpawn(child);
      child->Init(path.get(), id, waveID, this);
    }
  }

  SpawnManager::OnUnitDestroyed(this);
  Orvan::OnUnitCreepDestroyed(this);
  float d = PlayAnimDestroyed();
  Unit::Destroyed(d);
}

void UnitCreep::LateUpdate() { PlayAnimMove(moveSpeed * slowMultiplier); }

// ---- re-routing across a platform ----

void UnitCreep::OnSubPathChanged(SubPath* sp) {
  if (flying || !sp || destroyed) return;
  if (sp->parentPath.get() != path.get() || sp->wpIDPlatform != waypointID) return;
  ResetSubPath(sp);
}

void UnitCreep::ResetSubPath(SubPath* sp) {
  PlatformTD* platform = sp ? sp->parentPlatform.get() : nullptr;
  if (!platform || subPath.empty()) return;
  if (!dummyT) dummyT = SceneObject::Create("dummyT");
  SceneObject self = gameObject();
  Vec3 pos = self.position();
  Vec3 facing = subPath[static_cast<size_t>(subWaypointID)] - pos;
  dummyT.SetPosition(pos);
  dummyT.SetRotation(facing.SqrMagnitude() > 1e-12f ? Quat::LookRotation(facing, Vec3::Up()) : self.rotation());
  Vec3 ahead = dummyT.TransformPoint(Vec3(0, 0, 0.5f * BuildManager::GetGridSize()));

  NodeGraph* graph = platform->GetNodeGraph();
  NodeTD* start = PathFinder::GetNearestNode(ahead, graph);
  if (!start || !sp->endN) return;
  Ref<UnitCreep> selfRef(this);
  const int request = ++routeRequest_;
  const int section = waypointID;
  PathFinder::GetPath(start, sp->endN, graph, [selfRef, request, section](const std::vector<Vec3>& route) {
    UnitCreep* c = selfRef.get();
    // Only the latest request of the same life, while the creep is still on that platform.
    if (!c || c->destroyed || c->routeRequest_ != request || c->waypointID != section) return;
    c->PathFinderCallback(route);
  }, this);
}

void UnitCreep::PathFinderCallback(const std::vector<Vec3>& pathList) {
  // No way on from where the creep stands: it keeps the points it was walking.
  if (pathList.empty()) return;
  SetSubPath(pathList);
  subWaypointID = 0;
  distFromDestination = CalculateDistFromDestination();
}

}  // namespace orvan
