// A creep path: waypoints in travel order, turned into sections that creeps walk one after
// another. A waypoint is a point, a short fixed polyline (WPSubPath), or a build platform whose
// route is searched on the platform's node grid and changes as towers are built there.
#pragma once

#include <vector>

#include "core/common.h"

namespace orvan {

class PlatformTD;
class SubPath;

// Optional polyline that a plain waypoint stands for instead of its own position.
class WPSubPath : public Component {
  ORV_COMPONENT(WPSubPath, Component)
  std::vector<Vec3> posList;
  void DescribeFields(FieldVisitor& v) override { ORV_FIELD(posList); }
};

// One section of a path: the points of a plain waypoint, or the crossing of a platform.
class WPSection {
 public:
  WPSection() = default;
  explicit WPSection(SceneObject waypoint) : waypointT(waypoint) {}

  SceneObject waypointT;
  std::vector<Vec3> posList;
  bool isPlatform = false;
  Ref<PlatformTD> platform;
  int pathIDOnPlatform = -1;

  const std::vector<Vec3>& GetPosList() const { return posList; }
  void SetPosList(std::vector<Vec3> list) { posList = std::move(list); }
  // First and last point of the section (the platform's current route for a platform section).
  Vec3 GetStartPos() const;
  Vec3 GetEndPos() const;
  // The points a creep walks through now: `posList`, or the platform's live route. A platform
  // whose route is empty (no way across at all) yields `fallback`, a single point between the
  // neighbouring waypoints, so a walker always has somewhere to go.
  const std::vector<Vec3>& Points() const;

  std::vector<Vec3> fallback;
  mutable bool warnedEmpty = false;
};

// Walking a path section by section (creeps and the path indicator walk the same way): moves
// the walker past the point it has just reached. Within the section it moves on to the next
// point; past the section's last point it starts the next section (`waypointID` + 1, point 0,
// and the caller takes that section's points) or, past the last section, the path ends.
enum class RouteStep { NextPoint, NextSection, PathEnd };
inline RouteStep AdvanceOnRoute(int& waypointID, int& subWaypointID, size_t sectionPoints, int sectionCount) {
  subWaypointID += 1;
  if (subWaypointID < static_cast<int>(sectionPoints)) return RouteStep::NextPoint;
  subWaypointID = 0;
  waypointID += 1;
  return waypointID < sectionCount ? RouteStep::NextSection : RouteStep::PathEnd;
}

class PathTD : public Component {
  ORV_COMPONENT(PathTD, Component)

  std::vector<SceneObject> wpList;
  bool isLinearPath = true;
  bool createPathLine = true;
  float dynamicOffset = 1.0f;
  bool loop = false;
  int loopPoint = 0;
  bool showGizmo = true;
  Color gizmoColor{0, 0, 1, 1};

  std::vector<WPSection> wpSectionList;

  void DescribeFields(FieldVisitor& v) override;
  void Start() override;

  // Builds the sections and registers the platform crossings. Runs once; later calls do nothing.
  void Init();
  bool IsInitialised() const { return initialised_; }

  // Points of section `ID`: a copy for a plain section, the platform's current route otherwise.
  std::vector<Vec3> GetWPSectionPath(int ID) const;
  // The same points without a copy; valid until the section's route next changes. Walkers copy
  // them into their own buffer so that walking does not allocate.
  const std::vector<Vec3>& GetWPSectionPoints(int ID) const;
  int GetPathWPCount() const { return static_cast<int>(wpSectionList.size()); }
  Vec3 GetSpawnPoint() const;
  Quat GetSpawnDirection() const;
  bool ReachEndOfPath(int ID) const { return ID >= GetPathWPCount(); }
  int GetLoopPoint() const { return loopPoint; }
  bool IsLinearPath() const { return isLinearPath; }
  // Length still to walk from the end of section wpID - 1 to the end of the last section.
  float GetPathDistance(int wpID) const;

  void CreatePathLine();
  SceneObject GetPathLine() const { return pathLine_; }

 private:
  bool initialised_ = false;
  SceneObject pathLine_;
};

}  // namespace orvan
