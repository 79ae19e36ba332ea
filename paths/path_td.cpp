/*
 * Turns a path's waypoint list into sections once, then answers position, length and spawn queries
 * from them. Init registers each platform crossing with its platform and keeps the returned ID;
 * from then on WPSection::Points asks the platform for its current route at every call, so results
 * for platform sections can change during play while plain sections stay fixed. The distance query
 * goes through Points, but the drawn line uses fixed entry and exit nodes instead. Sections must
 * be built before anything walks or measures the path.
 */
#include "paths/path_td.h"

#include <fmt/format.h>

#include "core/level_setup.h"
#include "core/orvan.h"
#include "platform/render.h"

#include "paths/platform_td.h"
#include "paths/sub_path.h"

namespace orvan {

ORV_REGISTER_COMPONENT(WPSubPath);
ORV_REGISTER_COMPONENT(PathTD);

namespace {
// Every path of the level builds its sections after the path finder exists and before the
// build manager sets up the platforms.
[[maybe_unused]] const bool g_pathSetup = LevelSetup::Register(SetupStep::Paths, [] {
  // The order matters because AddSubPath, called from Init, marks a platform walkable, and
  // PlatformTD::Init generates a node grid only for walkable platforms.
  for (PathTD* p : FindObjectsOfType<PathTD>(true)) p->Init();
});
}  // namespace

namespace {
const std::vector<Vec3>& EmptyPoints() {
  // Static, so the returned reference outlives the call.
  static const std::vector<Vec3> none;
  return none;
}
// Zero for a list of fewer than two points.
float PolylineLength(const std::vector<Vec3>& p) {
  float d = 0;
  for (size_t j = 1; j < p.size(); ++j) d += Vec3::Distance(p[j - 1], p[j]);
  return d;
}
}  // namespace

// ---- WPSection ----

const std::vector<Vec3>& WPSection::Points() const {
  if (!isPlatform) return posList;
  if (PlatformTD* pf = platform.get()) {
    const std::vector<Vec3>& route = pf->GetSubPathPath(pathIDOnPlatform);
    if (!route.empty()) return route;
  }
  // Warns once per section, since walkers may ask repeatedly. The flag is never reset here, so a
  // later blockage stays silent.
  if (!warnedEmpty) {
    warnedEmpty = true;
    Log::Warning(fmt::format("No route across platform \"{}\": creeps walk straight through its middle",
                             waypointT.name()),
                 waypointT);
  }
  return fallback;
}

// Goes through Points, so on a platform the answer follows the live route; only a section without
// points falls back to the waypoint itself.
Vec3 WPSection::GetStartPos() const {
  const std::vector<Vec3>& p = Points();
  return p.empty() ? waypointT.position() : p.front();
}

Vec3 WPSection::GetEndPos() const {
  const std::vector<Vec3>& p = Points();
  return p.empty() ? waypointT.position() : p.back();
}

// ---- PathTD ----

void PathTD::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(wpList);
  ORV_FIELD(isLinearPath);
  ORV_FIELD(createPathLine);
  ORV_FIELD(dynamicOffset);
  ORV_FIELD(loop);
  ORV_FIELD(loopPoint);
  ORV_FIELD(showGizmo);
  ORV_FIELD(gizmoColor);
}

void PathTD::Init() {
  // A second run would register every platform crossing again.
  if (initialised_) return;
  initialised_ = true;
  wpSectionList.clear();
  // Advances only when a section is added: erasing an empty entry moves the next one into slot i,
  // which keeps section indices equal to waypoint indices.
  for (size_t i = 0; i < wpList.size();) {
    SceneObject wp = wpList[i];
    if (!wp) {
      wpList.erase(wpList.begin() + static_cast<long>(i));
      continue;
    }
    WPSection sec(wp);
    if (wp.layer() == Orvan::GetLayerPlatform()) {
      sec.isPlatform = true;
      isLinearPath = false;
      SceneObject before = i > 0 ? wpList[i - 1] : SceneObject();
      SceneObject after = i + 1 < wpList.size() ? wpList[i + 1] : SceneObject();
      if (!before || !after)
        Log::Warning(fmt::format("Path \"{}\": platform waypoint \"{}\" needs a waypoint before and after it",
                                 gameObject().name(), wp.name()),
                     gameObject());
      Vec3 a = before ? before.position() : wp.position();
      Vec3 b = after ? after.position() : wp.position();
      // Midpoint of the neighbours: (0,0,0) and (6,0,2) give (3,0,1). The platform's own position
      // stands in for a missing neighbour.
      sec.fallback = {(a + b) * 0.5f};
      sec.platform = wp.GetComponent<PlatformTD>();
      if (sec.platform)
        sec.pathIDOnPlatform = sec.platform->AddSubPath(this, static_cast<int>(i), before, after);
      else
        Log::Warning(fmt::format("Path \"{}\": waypoint \"{}\" is on the platform layer but has no PlatformTD",
                                 gameObject().name(), wp.name()),
                     gameObject());
    } else if (WPSubPath* sp = wp.GetComponent<WPSubPath>(); sp && !sp->posList.empty()) {
      sec.SetPosList(sp->posList);
    } else {
      sec.SetPosList({wp.position()});
    }
    wpSectionList.push_back(std::move(sec));
    ++i;
  }
  // With 5 waypoints a loopPoint of 7 becomes 4. An empty list gives -1, which the next line
  // raises to 0, so that check has to come second.
  if (loop) loopPoint = std::min(static_cast<int>(wpList.size()) - 1, loopPoint);
  if (loopPoint < 0) loopPoint = 0;
}

const std::vector<Vec3>& PathTD::GetWPSectionPoints(int ID) const {
  if (ID < 0 || ID >= GetPathWPCount()) return EmptyPoints();
  return wpSectionList[static_cast<size_t>(ID)].Points();
}

std::vector<Vec3> PathTD::GetWPSectionPath(int ID) const { return GetWPSectionPoints(ID); }

Vec3 PathTD::GetSpawnPoint() const {
  if (wpSectionList.empty()) return wpList.empty() ? gameObject().position() : wpList.front().position();
  return wpSectionList.front().GetStartPos();
}

Quat PathTD::GetSpawnDirection() const {
  if (wpList.empty()) return Quat::Identity();
  return wpList.front().rotation();
}

// Sums the gaps between sections plus the length inside each. Single-point sections at x = 0, 4
// and 10 give 10 for wpID 1 and 6 for wpID 2. An ID below 1 counts as 1, because the measurement
// starts at the end of the preceding section.
float PathTD::GetPathDistance(int wpID) const {
  int n = GetPathWPCount();
  if (n == 0 || wpID >= n) return 0.0f;
  if (wpID < 1) wpID = 1;
  Vec3 last = wpSectionList[static_cast<size_t>(wpID - 1)].GetEndPos();
  float d = 0;
  for (int i = wpID; i < n; ++i) {
    const std::vector<Vec3>& p = GetWPSectionPoints(i);
    // Leaves `last` unchanged, so the next gap is measured from the last real point.
    if (p.empty()) continue;
    d += Vec3::Distance(last, p.front()) + PolylineLength(p);
    last = p.back();
  }
  return d;
}

void PathTD::Start() {
  if (createPathLine) CreatePathLine();
}

void PathTD::CreatePathLine() {
  SceneObject self = gameObject();
  // Calling this again replaces the earlier line instead of adding a second one.
  if (pathLine_) Destroy(pathLine_);
  pathLine_ = SceneObject::Create("PathLine", self);
  pathLine_.SetPosition(self.position());

  // The line templates are decoration: a game without them draws no line.
  SceneObject lineT = Resources::TryLoad("ScenePrefab/PathLine");
  SceneObject pointT = Resources::TryLoad("ScenePrefab/PathPoint");
  if (!lineT) Log::Warning("Path line template \"ScenePrefab/PathLine\" could not be loaded: lines not drawn", self);
  if (!pointT) Log::Warning("Path point template \"ScenePrefab/PathPoint\" could not be loaded: points not drawn", self);

  auto line = [&](Vec3 a, Vec3 b) {
    if (!lineT) return;
    SceneObject o = Instantiate(lineT, a, Quat::Identity(), pathLine_);
    LineRenderer* lr = o.GetComponentInChildren<LineRenderer>(true);
    if (!lr) lr = o.AddComponent<LineRenderer>();
    lr->positions.assign({a, b});
  };
  auto point = [&](Vec3 p) {
    if (pointT) Instantiate(pointT, p, Quat::Identity(), pathLine_);
  };

  Vec3 prevEnd;
  for (int i = 0; i < GetPathWPCount(); ++i) {
    const WPSection& sec = wpSectionList[static_cast<size_t>(i)];
    Vec3 start, end;
    if (sec.isPlatform) {
      // Marks only the entry and exit nodes, with no line between them, so the drawing does not
      // depend on the route that towers alter. Without nodes both ends stay at the fallback point.
      start = end = sec.fallback.empty() ? sec.waypointT.position() : sec.fallback.front();
      if (PlatformTD* pf = sec.platform.get()) {
        if (SubPath* sp = pf->GetSubPath(sec.pathIDOnPlatform)) {
          if (sp->startN) start = sp->startN->pos;
          if (sp->endN) end = sp->endN->pos;
        }
      }
      point(start);
      point(end);
    } else {
      const std::vector<Vec3>& p = sec.GetPosList();
      for (size_t j = 1; j < p.size(); ++j) line(p[j - 1], p[j]);
      start = sec.GetStartPos();
      end = sec.GetEndPos();
    }
    // The first section has no predecessor, and prevEnd is not yet set.
    if (i > 0) line(prevEnd, start);
    prevEnd = end;
  }
}

}  // namespace orvan
