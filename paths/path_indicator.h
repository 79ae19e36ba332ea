// Shows where the creeps of a path will walk: an invisible emitter runs along the path like a
// creep (across platforms on their current routes) and drops a particle at a fixed interval.
#pragma once

#include <vector>

#include "core/common.h"
#include "paths/path_td.h"
#include "platform/render.h"

namespace orvan {

class SubPath;

class PathIndicator : public Component {
  ORV_COMPONENT(PathIndicator, Component)

  Ref<PathTD> path;
  Ref<ParticleEmitter> pSystem;
  SceneObject indicatorT;
  float delayBeforeStart = 2;
  float speed = 5;
  float updateRate = 0.1f;
  std::vector<Vec3> subPath;
  int waypointID = 1;
  int subWaypointID = 0;
  bool moving = false;

  void DescribeFields(FieldVisitor& v) override;
  void Start() override;
  void OnEnable() override;

  bool MoveToPoint(SceneObject particleT, Vec3 point);
  void Reset(bool initial);
  void OnSubPathChanged(SubPath* platformSubPath);

 private:
  Routine WalkRoutine();
  Routine EmitRoutine();
  void TakeSection(int id);
};

}  // namespace orvan
