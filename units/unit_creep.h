// The enemy creep: walks its path section by section in fixed steps, re-routes itself when the
// route across a build platform changes under its feet, keeps a running estimate of the
// distance still to walk, costs life at the destination, and pays out (and may split) when
// killed.
#pragma once

#include <vector>

#include "units/unit.h"

namespace orvan {

class PathTD;
class SubPath;

class UnitCreep : public Unit {
  ORV_COMPONENT(UnitCreep, Unit)

  enum class _CreepType : int { Default = 0, Offense = 1, Support = 2 };

  _CreepType type = _CreepType::Default;
  int waveID = 0;
  bool flying = false;
  bool stopToAttack = false;
  float rotateSpd = 12;
  float moveSpeed = 3;
  bool rotateTowardsDestination = true;
  bool rotateTowardsDestinationX = true;
  // What every step of walking reads, kept together: a big wave walks through thousands of
  // creeps each step, and the fewer cache lines each costs the better.
  Vec3 pathDynamicOffset;
  Ref<PathTD> path;
  // Own copy of the current section's points (reused from life to life, so walking and section
  // changes do not allocate once the buffer has grown).
  std::vector<Vec3> subPath;
  int waypointID = 1;
  int subWaypointID = 0;
  float distFromDestination = 0;

 private:
  // The last turn's inputs and results, reused while they repeat bit for bit (on a straight leg
  // the creep's heading stops changing): the facing the creep turns towards is a function of
  // the unit look direction alone, and the turn of the current rotation, that facing and the
  // step's rate.
  struct TurnMemo {
    bool hasLook = false, hasTurn = false;
    Vec3 dir;          // unit look direction
    Quat look;         // Quat::LookRotation of it
    Quat from, to;     // rotation before and after the turn towards `look`
    float rate = 0;
  } turn_;

 public:
  int lifeCost = 1;
  int lifeValue = 0;
  std::vector<int> valueRscMin;
  std::vector<int> valueRscMax;
  int valueEnergyGain = 0;
  Ref<UnitCreep> spawnUponDestroyed;
  int spawnUponDestroyedCount = 0;
  float spawnUnitHPMultiplier = 0.5f;
  SceneObject destinationEffObj;
  bool autoDestroydestinationEff = true;
  float destinationEffDuration = 1.0f;

  // Set while the creep is counted among its wave's creeps in play; the spawn manager counts a
  // creep out once, when it is killed or leaves the level.
  bool countedInWave = false;

  static inline SceneObject dummyT;

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void Start() override {}
  void OnEnable() override;
  void Update() override {}
  void FixedUpdate() override;
  void LateUpdate() override;

  void Destroyed(float delay = 0) override;
  float GetDistFromDestination() override { return distFromDestination; }

  void Init(PathTD* p, int ID, int wID, UnitCreep* parentUnit = nullptr);
  Vec3 GetPathDynamicOffset() const { return pathDynamicOffset; }
  void SetSubPath(const std::vector<Vec3>& pathList);
  void OnSubPathChanged(SubPath* platformSubPath);
  void ResetSubPath(SubPath* platformSubPath);
  void PathFinderCallback(const std::vector<Vec3>& pathList);
  bool MoveToPoint(Vec3 point);
  void ReachDestination();
  float GetMoveSpeed() const { return moveSpeed * slowMultiplier; }
  float CalculateDistFromDestination() const;

 private:
  Routine ExitRoutine(float delay);
  Quat TurnTowards(ObjectNode* n, Vec3 look, float rate);
  // Guards the path finder's answer against a creep that died or was re-used meanwhile.
  int routeRequest_ = 0;
};

}  // namespace orvan

ORV_ENUM_NAMES(orvan::UnitCreep::_CreepType, ({"Default", "Offense", "Support"}), ({0, 1, 2}));
