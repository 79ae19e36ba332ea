/*
 * Walks an emitter along a path and drops particles behind it. Start launches WalkRoutine, which
 * steps the emitter once per frame and, after the delay, launches EmitRoutine to emit at the
 * emitter's current position. Both share the section points in subPath and the two waypoint
 * indices, which OnSubPathChanged refreshes when a platform's route changes mid-walk.
 */
#include "paths/path_indicator.h"

#include <algorithm>

#include "paths/sub_path.h"

namespace orvan {

ORV_REGISTER_COMPONENT(PathIndicator);

void PathIndicator::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(path);
  ORV_FIELD(pSystem);
  ORV_FIELD(delayBeforeStart);
  ORV_FIELD(speed);
  ORV_FIELD(updateRate);
}

void PathIndicator::OnEnable() {
  Listen(SubPath::onPathChangedE, [this](SubPath* sp) { OnSubPathChanged(sp); });
}

void PathIndicator::Start() {
  if (!path || !pSystem) {
    Log::Warning("PathIndicator needs a path and a particle system: it shows nothing", gameObject());
    return;
  }
  indicatorT = pSystem->gameObject();
  pSystem->emissionRate = 0;
  StartRoutine(WalkRoutine());
}

void PathIndicator::TakeSection(int id) {
  const std::vector<Vec3>& p = path->GetWPSectionPoints(id);
  subPath.assign(p.begin(), p.end());
}

Routine PathIndicator::WalkRoutine() {
  Reset(true);
  co_await Seconds(delayBeforeStart);
  moving = true;
  StartRoutine(EmitRoutine());
  while (true) {
    PathTD* p = path.get();
    if (!p) co_return;
    // An empty section counts as arrived, which also keeps the index from reaching into an empty
    // list.
    bool arrived = subPath.empty() || MoveToPoint(indicatorT, subPath[static_cast<size_t>(subWaypointID)]);
    if (arrived) {
      switch (AdvanceOnRoute(waypointID, subWaypointID, subPath.size(), p->GetPathWPCount())) {
        case RouteStep::NextPoint: break;
        case RouteStep::NextSection: TakeSection(waypointID); break;
        case RouteStep::PathEnd: Reset(false); break;
      }
    }
    co_await NextFrame();
  }
}

bool PathIndicator::MoveToPoint(SceneObject, Vec3 point) {
  Vec3 pos = indicatorT.position();
  float d = Vec3::Distance(pos, point);
  if (d > 1e-6f) indicatorT.LookAt(point);
  // The step is capped at the remaining distance, so the point is not overshot: at speed 5 a 0.02
  // s frame moves 0.1, or 0.04 when that is all that is left.
  indicatorT.SetPosition(pos + indicatorT.forward() * std::min(speed * Time::deltaTime(), d));
  return d < 0.1f;
}

void PathIndicator::Reset(bool initial) {
  PathTD* p = path.get();
  if (!p) return;
  waypointID = (!p->loop || initial) ? 1 : p->GetLoopPoint();
  subWaypointID = 0;
  TakeSection(waypointID);
  // On a looping restart the emitter walks on from where it stands instead of jumping to the spawn
  // point.
  if (!(p->loop && !initial)) indicatorT.SetPosition(p->GetSpawnPoint());
}

Routine PathIndicator::EmitRoutine() {
  while (moving) {
    co_await Seconds(updateRate);
    ParticleEmitter* ps = pSystem.get();
    if (!ps) co_return;
    ps->Emit(indicatorT.position(), indicatorT.eulerAngles().y * kDeg2Rad);
  }
}

void PathIndicator::OnSubPathChanged(SubPath* sp) {
  if (!sp || !path || sp->parentPath.get() != path.get() || sp->wpIDPlatform != waypointID) return;
  TakeSection(waypointID);
  // Index 7 in a new section of 4 points becomes 3; an empty section gives 0.
  subWaypointID = std::max(0, std::min(subWaypointID, static_cast<int>(subPath.size()) - 1));
}

}  // namespace orvan
