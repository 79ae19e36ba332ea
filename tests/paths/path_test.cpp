// Paths: sections from waypoints, deleted waypoints, loop point clamp, spawn point and the
// remaining distance, the drawn path line, which nodes a crossing's route holds and its change
// event.
#include <gtest/gtest.h>

#include <string>

#include "paths/build_manager.h"
#include "paths/path_indicator.h"
#include "paths/path_td.h"
#include "paths/sub_path.h"
#include "platform/render.h"
#include "tests/common/level.h"

using namespace orvan;

namespace {

// The level tests write their objects as JSON texts, load them with Level and then call Init on
// the path themselves, so Init sees what was changed after loading, such as destroyed waypoints.
class PathTest : public orvtest::LevelTest {
 protected:
  // `extra` lands directly behind the position array, so it must be empty or start with a comma.
  // The id doubles as the name, and path lists refer to it as "#id".
  static std::string Waypoint(const std::string& id, float x, float z, const std::string& extra = "") {
    return orvtest::Json(R"({"name":"$id","id":"$id","position":[$x,0,$z]$extra})",
                         {{"id", id}, {"x", x}, {"z", z}, {"extra", extra}});
  }
  // `wps` holds quoted "#id" references in walking order. The line tests pass createPathLine again
  // in `extra`, so they count on the later of two equal keys winning.
  static std::string Path(const std::string& wps, const std::string& extra = "") {
    return orvtest::Json(R"({"name": "Path", "id": "path", "components": [
                             {"type": "PathTD", "createPathLine": false, "wpList": [$wps]$extra}]})",
                         {{"wps", wps}, {"extra", extra}});
  }
  static PathTD* ThePath() { return FindObjectOfType<PathTD>(); }
};

TEST_F(PathTest, PlainWaypointsAndPolylinesBecomeSections) {
  ASSERT_TRUE(Level({Waypoint("a", 0, 0, R"(,"rotation":[0,90,0])"),
                     Waypoint("b", 10, 0,
                              R"(,"components":[{"type":"WPSubPath","posList":[[10,0,0],[10,0,5],[12,0,5]]}])"),
                     Waypoint("c", 12, 10), Path(R"("#a","#b","#c")")}));
  PathTD* p = ThePath();
  ASSERT_NE(p, nullptr);
  p->Init();
  EXPECT_TRUE(p->IsLinearPath());
  ASSERT_EQ(p->GetPathWPCount(), 3);
  // A waypoint without a WPSubPath becomes a one-point section at its own position; one that has
  // it supplies its posList points in order instead.
  EXPECT_EQ(p->GetWPSectionPath(0), (std::vector<Vec3>{{0, 0, 0}}));
  EXPECT_EQ(p->GetWPSectionPath(1), (std::vector<Vec3>{{10, 0, 0}, {10, 0, 5}, {12, 0, 5}}));
  EXPECT_EQ(p->wpSectionList[1].GetStartPos(), Vec3(10, 0, 0));
  EXPECT_EQ(p->wpSectionList[1].GetEndPos(), Vec3(12, 0, 5));
  // A plain section hands out a copy: changing it leaves the path alone.
  std::vector<Vec3> copy = p->GetWPSectionPath(1);
  copy[0] = {99, 0, 99};
  EXPECT_EQ(p->GetWPSectionPath(1)[0], Vec3(10, 0, 0));
  EXPECT_EQ(p->GetSpawnPoint(), Vec3(0, 0, 0));
  EXPECT_NEAR(p->GetSpawnDirection().EulerAngles().y, 90.0f, 1e-3f);
  // From the end of section 0: 10 to (10,0,0), 5 + 2 along the polyline, then 5 to (12,0,10).
  EXPECT_FLOAT_EQ(p->GetPathDistance(1), 22.0f);
  // The argument is the first section still to be entered, so only the way from the end of section
  // 1, (12,0,5), to (12,0,10) is left.
  EXPECT_FLOAT_EQ(p->GetPathDistance(2), 5.0f);
  EXPECT_FLOAT_EQ(p->GetPathDistance(3), 0.0f);
  EXPECT_FALSE(p->ReachEndOfPath(2));
  EXPECT_TRUE(p->ReachEndOfPath(3));
}

TEST_F(PathTest, SpawnPointOfAPolylineIsItsFirstPoint) {
  ASSERT_TRUE(Level({Waypoint("a", 0, 0, R"(,"components":[{"type":"WPSubPath","posList":[[3,0,4],[5,0,5]]}])"),
                     Waypoint("b", 10, 0), Path(R"("#a","#b")")}));
  PathTD* p = ThePath();
  p->Init();
  EXPECT_EQ(p->GetSpawnPoint(), Vec3(3, 0, 4));
}

TEST_F(PathTest, DeletedWaypointsAreDroppedAndLoopPointClamped) {
  ASSERT_TRUE(Level({Waypoint("a", 0, 0), Waypoint("b", 1, 0), Waypoint("c", 2, 0), Waypoint("d", 3, 0),
                     Waypoint("e", 4, 0), Waypoint("f", 5, 0), Waypoint("g", 6, 0),
                     Path(R"("#a","#b","#c","#d","#e","#f","#g")", R"(,"loop":true,"loopPoint":99)")}));
  PathTD* p = ThePath();
  // A frame runs between the Destroy calls and Init, so that Init meets entries whose objects are
  // already gone and keeps a, c, d, f and g.
  Destroy(FindObject("b"));
  Destroy(FindObject("e"));
  Frames(1);
  p->Init();
  ASSERT_EQ(p->GetPathWPCount(), 5);
  EXPECT_EQ(p->wpList.size(), 5u);
  // The loop point is clamped to the shortened list: 99 becomes 5 - 1 = 4. Clamping against the
  // seven entries of the level would give 6, which is outside the sections.
  EXPECT_EQ(p->GetLoopPoint(), 4);
  EXPECT_EQ(p->GetWPSectionPath(1)[0], Vec3(2, 0, 0));
  // A second Init changes nothing.
  p->Init();
  EXPECT_EQ(p->GetPathWPCount(), 5);
}

TEST_F(PathTest, PathLineJoinsTheSectionsWithTwoPointLines) {
  plat::Resources::Provide("ScenePrefab/PathLine",
                           R"({"name":"PathLine","components":[{"type":"LineRenderer","width":0.2}]})");
  plat::Resources::Provide("ScenePrefab/PathPoint", R"({"name":"PathPoint"})");
  ASSERT_TRUE(Level({Waypoint("a", 0, 0), Waypoint("b", 10, 0,
                              R"(,"components":[{"type":"WPSubPath","posList":[[10,0,0],[10,0,5]]}])"),
                     Waypoint("c", 12, 10), Path(R"("#a","#b","#c")", R"(,"createPathLine":true)")}));
  PathTD* p = ThePath();
  p->Init();
  Frames(1);
  SceneObject line = p->GetPathLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(line.name(), "PathLine");
  EXPECT_EQ(line.parent(), p->gameObject());
  std::vector<plat::LineRenderer*> lines;
  line.GetComponentsInChildren(lines);
  // Inside b: (10,0,0)-(10,0,5); joins: a-b start, b end-c.
  ASSERT_EQ(lines.size(), 3u);
  // The one-point sections a and c have no inner line, which leaves one line inside b and two
  // joins. Checking by index also fixes their order: the inner line first, then the joins from
  // start to end.
  EXPECT_EQ(lines[0]->positions, (std::vector<Vec3>{{10, 0, 0}, {10, 0, 5}}));
  EXPECT_EQ(lines[1]->positions, (std::vector<Vec3>{{0, 0, 0}, {10, 0, 0}}));
  EXPECT_EQ(lines[2]->positions, (std::vector<Vec3>{{10, 0, 5}, {12, 0, 10}}));
  EXPECT_FLOAT_EQ(lines[0]->startWidth, 0.2f);
  EXPECT_FLOAT_EQ(lines[0]->endWidth, 0.2f);
}

TEST_F(PathTest, NodeIsOnTheRouteOnlyWhenAPointLiesCloserThanPointEightyFiveCells) {
  const float g = BuildManager::GetGridSize();  // no build manager: the default cell
  // The limit scales with the cell, and the comparison is strict: a node exactly at the limit is
  // outside, one 0.001 nearer is inside. Cases offset along y show that height counts in the
  // distance too.
  const float limit = 0.85f * g;
  SubPath sp;
  NodeTD node;
  EXPECT_FALSE(sp.IsNodeInPath(&node));  // an empty route holds no node
  sp.path = {{0, 0, 0}, {10, 0, 0}};
  struct Case {
    Vec3 at;
    bool in;
  } cases[] = {
      {{0, limit, 0}, false},           // exactly 0.85 cells from a point
      {{10, 0, limit}, false},
      {{0, limit - 0.001f, 0}, true},
      {{10, 0, -limit + 0.001f}, true},
      {{5, 0, 0}, false},               // on the line between two points, far from both
  };
  for (const Case& c : cases) {
    node.pos = c.at;
    EXPECT_EQ(sp.IsNodeInPath(&node), c.in) << c.at.x << "," << c.at.y << "," << c.at.z;
  }
  EXPECT_FALSE(sp.IsNodeInPath(nullptr));
}

TEST_F(PathTest, SetPathRaisesTheChangeAlsoForTheSameRoute) {
  SubPath sp;
  std::vector<SubPath*> heard;
  // The event is static, so it outlives `sp`. The listener is keyed by `this` and writes to the
  // local `heard` by reference; left registered after the test, a later change would write into a
  // dead vector.
  SubPath::onPathChangedE.Add(this, [&](SubPath* s) { heard.push_back(s); });
  const std::vector<Vec3> route = {{0, 0, 0}, {1, 0, 0}};
  sp.SetPath(route);
  sp.SetPath(route);
  sp.SetPath({});
  SubPath::onPathChangedE.Remove(this);
  // Three calls give three events, the empty route included, because the new route is not compared
  // with the old one.
  EXPECT_EQ(heard, (std::vector<SubPath*>{&sp, &sp, &sp}));
  EXPECT_TRUE(sp.path.empty());
}

TEST_F(PathTest, MissingLineTemplatesAreReportedNotFatal) {
  plat::LogCapture cap;
  ASSERT_TRUE(Level({Waypoint("a", 0, 0), Waypoint("b", 1, 0), Path(R"("#a","#b")", R"(,"createPathLine":true)")}));
  ThePath()->Init();
  Frames(1);
  EXPECT_EQ(cap.Count("\"ScenePrefab/PathLine\" could not be loaded"), 1);
  EXPECT_EQ(cap.Count("\"ScenePrefab/PathPoint\" could not be loaded"), 1);
  // The path still has a line object when neither template exists, so callers get a valid object
  // here.
  EXPECT_TRUE(ThePath()->GetPathLine());
}

}  // namespace

namespace {

class IndicatorTest : public PathTest {
 protected:
  // Call this after Level, since it looks up the loaded path. The path and emitter are assigned
  // before a frame runs, as the indicator is built in code and has no level data to fill them.
  PathIndicator* MakeIndicator() {
    SceneObject ind = SceneObject::Create("PathIndicator");
    SceneObject trail = SceneObject::Create("Trail", ind);
    emitter = trail.AddComponent<plat::ParticleEmitter>();
    PathIndicator* pi = ind.AddComponent<PathIndicator>();
    pi->path = ThePath();
    pi->pSystem = emitter;
    return pi;
  }
  plat::ParticleEmitter* emitter = nullptr;
};

TEST_F(IndicatorTest, WalksThePathLikeACreepAndDropsParticles) {
  ASSERT_TRUE(Level({Waypoint("a", 0, 0), Waypoint("b", 10, 0), Waypoint("c", 10, 10), Path(R"("#a","#b","#c")")}));
  ThePath()->Init();
  PathIndicator* pi = MakeIndicator();
  GameSeconds(2.0f);
  EXPECT_EQ(pi->indicatorT.position(), Vec3(0, 0, 0));
  EXPECT_EQ(emitter->emitCount, 0);
  // With the rate at zero, the ten or so particles counted below come from explicit emits and not
  // from the emitter's own timing.
  EXPECT_FLOAT_EQ(emitter->emissionRate, 0);
  GameSeconds(1.0f);
  EXPECT_NEAR(pi->indicatorT.position().x, 5.0f, 0.1f);
  EXPECT_NEAR(emitter->emitCount, 10, 1);
  // Each particle is dropped where the emitter is, turned with its yaw.
  ASSERT_FALSE(emitter->particles.empty());
  EXPECT_NEAR(emitter->particles.back().rotation, 90 * plat::kDeg2Rad, 1e-3f);
  // 20 units at 5 per second, then back to the spawn point and on into section 1.
  bool jumped = false;
  Vec3 last = pi->indicatorT.position();
  for (int i = 0; i < 300 && !jumped; ++i) {
    Frames(1);
    Vec3 now = pi->indicatorT.position();
    // At 5 units per second a frame covers a fraction of a unit, while the wrap from (10,0,10) to
    // the origin spans about 14.1, so a threshold of 1 separates the two.
    jumped = Vec3::Distance(now, last) > 1.0f;
    last = now;
  }
  EXPECT_TRUE(jumped);
  EXPECT_LT(Vec3::Distance(last, Vec3(0, 0, 0)), 0.2f);
  EXPECT_EQ(pi->waypointID, 1);
  // Paused: nothing moves and nothing is dropped.
  plat::Time::SetTimeScale(0);
  int count = emitter->emitCount;
  Frames(30);
  EXPECT_EQ(pi->indicatorT.position(), last);
  EXPECT_EQ(emitter->emitCount, count);
}

TEST_F(IndicatorTest, OnALoopingPathWalksOnIntoTheLoopSection) {
  ASSERT_TRUE(Level({Waypoint("a", 0, 0), Waypoint("b", 5, 0), Waypoint("c", 5, 5), Waypoint("d", 0, 5),
                     Path(R"("#a","#b","#c","#d")", R"(,"loop":true,"loopPoint":2)")}));
  ThePath()->Init();
  PathIndicator* pi = MakeIndicator();
  pi->delayBeforeStart = 0;
  pi->speed = 20;
  int reachedLast = 0;
  Vec3 prev = pi->indicatorT.position();
  for (int i = 0; i < 300; ++i) {
    Frames(1);
    Vec3 now = pi->indicatorT.position();
    // At speed 20 this bound holds for frames shorter than 0.05 s. A return from d to the spawn
    // point would show as a jump of 5 units.
    EXPECT_LT(Vec3::Distance(now, prev), 1.0f) << "no jump on a looping path";
    prev = now;
    reachedLast += pi->waypointID == 3;
  }
  EXPECT_GT(reachedLast, 0);
  // From section 3 the index goes back to loopPoint 2, so once the loop is entered it stays at 2
  // or 3.
  EXPECT_GE(pi->waypointID, 2);
}

}  // namespace
