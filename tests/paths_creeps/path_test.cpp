// Paths: sections from waypoints, deleted waypoints, loop point clamp, spawn point and the
// remaining distance, and the drawn path line.
#include <gtest/gtest.h>

#include <string>

#include "paths/path_td.h"
#include "platform/render.h"
#include "tests/common/level.h"

using namespace orvan;

namespace {

// Helpers build the level as JSON text. Level only loads it; each test calls Init before it reads
// sections, which leaves room to destroy waypoints first.
class PathTest : public orvtest::LevelTest {
 protected:
  // The strings are joined without escaping, so ids must not contain quotes or backslashes.
  // `extra` follows the closed position array and needs its own leading comma when it is not
  // empty.
  static std::string Waypoint(const std::string& id, float x, float z, const std::string& extra = "") {
    return "{\"name\":\"" + id + "\",\"id\":\"" + id + "\",\"position\":[" + std::to_string(x) + ",0," +
           std::to_string(z) + "]" + extra + "}";
  }
  // `wps` is the bare content of the array, for example "#a","#b" with the quotes included. A
  // createPathLine in `extra` comes after the false written here and has to override it for the
  // line tests.
  static std::string Path(const std::string& wps, const std::string& extra = "") {
    return "{\"name\":\"Path\",\"id\":\"path\",\"components\":[{\"type\":\"PathTD\",\"createPathLine\":false,"
           "\"wpList\":[" + wps + "]" + extra + "}]}";
  }
  static PathTD* ThePath() { return FindObjectOfType<PathTD>(); }
};

TEST_F(PathTest, PlainWaypointsAndPolylinesBecomeSections) {
  ASSERT_TRUE(Level({Waypoint("a", 0, 0, ",\"rotation\":[0,90,0]"),
                     Waypoint("b", 10, 0,
                              ",\"components\":[{\"type\":\"WPSubPath\",\"posList\":[[10,0,0],[10,0,5],[12,0,5]]}]"),
                     Waypoint("c", 12, 10), Path("\"#a\",\"#b\",\"#c\"")}));
  PathTD* p = ThePath();
  ASSERT_NE(p, nullptr);
  p->Init();
  EXPECT_TRUE(p->IsLinearPath());
  ASSERT_EQ(p->GetPathWPCount(), 3);
  EXPECT_EQ(p->GetWPSectionPath(0), (std::vector<Vec3>{{0, 0, 0}}));
  EXPECT_EQ(p->GetWPSectionPath(1), (std::vector<Vec3>{{10, 0, 0}, {10, 0, 5}, {12, 0, 5}}));
  // For a polyline the start and end are its first and last points; joins and remaining distances
  // are measured between these, not from the waypoint object's position.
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
  EXPECT_FLOAT_EQ(p->GetPathDistance(2), 5.0f);
  // An index equal to the section count means that no section is left, so the distance is zero and
  // ReachEndOfPath turns true. Index 2, the last section, does not count as the end yet.
  EXPECT_FLOAT_EQ(p->GetPathDistance(3), 0.0f);
  EXPECT_FALSE(p->ReachEndOfPath(2));
  EXPECT_TRUE(p->ReachEndOfPath(3));
}

// The waypoint object is at the origin while its polyline begins at (3,0,4), so the result shows
// that the polyline takes precedence over the object's position.
TEST_F(PathTest, SpawnPointOfAPolylineIsItsFirstPoint) {
  ASSERT_TRUE(Level({Waypoint("a", 0, 0, ",\"components\":[{\"type\":\"WPSubPath\",\"posList\":[[3,0,4],[5,0,5]]}]"),
                     Waypoint("b", 10, 0), Path("\"#a\",\"#b\"")}));
  PathTD* p = ThePath();
  p->Init();
  EXPECT_EQ(p->GetSpawnPoint(), Vec3(3, 0, 4));
}

TEST_F(PathTest, DeletedWaypointsAreDroppedAndLoopPointClamped) {
  ASSERT_TRUE(Level({Waypoint("a", 0, 0), Waypoint("b", 1, 0), Waypoint("c", 2, 0), Waypoint("d", 3, 0),
                     Waypoint("e", 4, 0), Waypoint("f", 5, 0), Waypoint("g", 6, 0),
                     Path("\"#a\",\"#b\",\"#c\",\"#d\",\"#e\",\"#f\",\"#g\"", ",\"loop\":true,\"loopPoint\":99")}));
  PathTD* p = ThePath();
  Destroy(FindObject("b"));
  Destroy(FindObject("e"));
  Frames(1);
  p->Init();
  ASSERT_EQ(p->GetPathWPCount(), 5);
  // The destroyed entries leave wpList itself as well as the sections, so an index means the same
  // waypoint in both: index 1 is now c, at x = 2.
  EXPECT_EQ(p->wpList.size(), 5u);
  // Seven waypoints less two leave indices 0 to 4, and the requested 99 is brought down to the
  // last of them.
  EXPECT_EQ(p->GetLoopPoint(), 4);
  EXPECT_EQ(p->GetWPSectionPath(1)[0], Vec3(2, 0, 0));
  // A second Init changes nothing.
  p->Init();
  EXPECT_EQ(p->GetPathWPCount(), 5);
}

TEST_F(PathTest, PathLineJoinsTheSectionsWithTwoPointLines) {
  // The templates have to be registered before the path builds its line; without them the load is
  // reported as failed, as the last test shows.
  plat::Resources::Provide("ScenePrefab/PathLine",
                           "{\"name\":\"PathLine\",\"components\":[{\"type\":\"LineRenderer\",\"width\":0.2}]}");
  plat::Resources::Provide("ScenePrefab/PathPoint", "{\"name\":\"PathPoint\"}");
  ASSERT_TRUE(Level({Waypoint("a", 0, 0), Waypoint("b", 10, 0,
                              ",\"components\":[{\"type\":\"WPSubPath\",\"posList\":[[10,0,0],[10,0,5]]}]"),
                     Waypoint("c", 12, 10), Path("\"#a\",\"#b\",\"#c\"", ",\"createPathLine\":true")}));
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
  // Sections of one point add no inner line, so the count is one for b plus two joins. The second
  // join starts at b's last point, (10,0,5), and not at its waypoint position.
  EXPECT_EQ(lines[0]->positions, (std::vector<Vec3>{{10, 0, 0}, {10, 0, 5}}));
  EXPECT_EQ(lines[1]->positions, (std::vector<Vec3>{{0, 0, 0}, {10, 0, 0}}));
  EXPECT_EQ(lines[2]->positions, (std::vector<Vec3>{{10, 0, 5}, {12, 0, 10}}));
  EXPECT_FLOAT_EQ(lines[0]->width, 0.2f);
}

TEST_F(PathTest, MissingLineTemplatesAreReportedNotFatal) {
  plat::LogCapture cap;
  ASSERT_TRUE(Level({Waypoint("a", 0, 0), Waypoint("b", 1, 0), Path("\"#a\",\"#b\"", ",\"createPathLine\":true")}));
  ThePath()->Init();
  Frames(1);
  // Each template is reported once, although the path has two waypoints and a join between them to
  // draw.
  EXPECT_EQ(cap.Count("\"ScenePrefab/PathLine\" could not be loaded"), 1);
  EXPECT_EQ(cap.Count("\"ScenePrefab/PathPoint\" could not be loaded"), 1);
  EXPECT_TRUE(ThePath()->GetPathLine());
}

}  // namespace
