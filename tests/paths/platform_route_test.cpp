// Across a build platform: creeps on the platform re-route when its route changes, creeps
// elsewhere and flying creeps do not; the path indicator follows the new route at once.
#include <gtest/gtest.h>

#include "tests/common/build_world.h"
#include "paths/path_indicator.h"
#include "paths/path_td.h"
#include "paths/sub_path.h"
#include "platform/render.h"
#include "support/object_pool.h"
#include "units/unit_creep.h"

using namespace orvan;

namespace {

class PlatformRouteTest : public orvtest::BuildWorld {
 protected:
  void SetUp() override {
    BuildWorld::SetUp();
    // A 5 x 3 platform between two waypoints; its top is at y = 0.5.
    platform = MakePlatform({5, 0, 0}, {5, 1, 3});
    SceneObject a = Waypoint({0, 0.5f, 0}), b = Waypoint({10, 0.5f, 0});
    MakeManagers(1);
    SceneObject po = SceneObject::Create("Path");
    path = po.AddComponent<PathTD>();
    path->createPathLine = false;
    path->dynamicOffset = 0;
    path->wpList = {a, platform->gameObject(), b};
    path->Init();
    platform->Init(1, false, {});
    sp = platform->GetSubPath(0);
    ASSERT_NE(sp, nullptr);
    ASSERT_GT(sp->path.size(), 1u);
    Resources::Provide("Creeps/Runner", R"({"name":"Runner","components":[{"type":"UnitCreep","moveSpeed":2}]})");
    Resources::Provide("Creeps/Bird", R"({"name":"Bird","components":[{"type":"UnitCreep","moveSpeed":2,"flying":true}]})");
  }
  UnitCreep* Spawn(const std::string& name) {
    SceneObject o = ObjectPoolManager::Spawn(Resources::Load("Creeps/" + name), path->GetSpawnPoint(), Quat::Identity(), -1);
    UnitCreep* c = o.GetComponent<UnitCreep>();
    c->Init(path, 0, 0, nullptr);
    return c;
  }
  // Blocks the cell at `p` and has the crossing search again (the route arrives at once).
  void Block(Vec3 p) {
    platform->GetNearestNode(p)->walkable = false;
    sp->SearchNewPath(platform->GetNodeGraph());
  }
  static bool Passes(const std::vector<Vec3>& route, Vec3 p) {
    for (Vec3 q : route)
      if (Vec3::Distance(Vec3(q.x, 0, q.z), Vec3(p.x, 0, p.z)) < 0.5f) return true;
    return false;
  }
  void Steps(int n) {
    uint64_t end = Time::fixedStepCount() + static_cast<uint64_t>(n);
    while (Time::fixedStepCount() < end) Frames(1);
  }
  PlatformTD* platform = nullptr;
  PathTD* path = nullptr;
  SubPath* sp = nullptr;
};

TEST_F(PlatformRouteTest, GroundCreepOnThePlatformReRoutesOthersDoNot) {
  EXPECT_FALSE(path->IsLinearPath());
  EXPECT_EQ(sp->wpIDPlatform, 1);
  UnitCreep* onPlatform = Spawn("Runner");
  UnitCreep* waiting = Spawn("Runner");
  UnitCreep* bird = Spawn("Bird");
  // One creep walks onto the platform; the others are held back in the first section.
  onPlatform->gameObject().SetPosition({3.2f, 0.5f, 0});
  onPlatform->subPath = path->GetWPSectionPath(1);
  onPlatform->subWaypointID = 1;
  ASSERT_EQ(onPlatform->waypointID, 1);
  waiting->waypointID = 0;
  waiting->SetSubPath(path->GetWPSectionPath(0));
  waiting->stunned = true;  // stays in section 0 while we look
  bird->gameObject().SetPosition({3.2f, 0.5f, 0});
  EXPECT_EQ(bird->subPath.size(), 2u);  // straight across
  const std::vector<Vec3> birdRoute = bird->subPath;
  const std::vector<Vec3> waitingRoute = waiting->subPath;

  ASSERT_GE(sp->path.size(), 3u);
  const Vec3 middle = sp->path[sp->path.size() / 2];
  Block(middle);
  ASSERT_FALSE(Passes(sp->path, middle));
  // The creep's own search was asked for while the crossing's search was still calling back,
  // so it waits its turn: until then the creep keeps its old points.
  EXPECT_EQ(onPlatform->subWaypointID, 1);
  Frames(2);
  // Its own route from half a cell ahead to the exit, round the blocked cell.
  ASSERT_FALSE(onPlatform->subPath.empty());
  EXPECT_FALSE(Passes(onPlatform->subPath, middle));
  EXPECT_EQ(onPlatform->subWaypointID, 0);
  EXPECT_EQ(onPlatform->subPath.back(), sp->endN->pos);
  EXPECT_NEAR(onPlatform->distFromDestination, onPlatform->CalculateDistFromDestination(), 1e-4f);
  EXPECT_EQ(waiting->subPath, waitingRoute);
  EXPECT_EQ(bird->subPath, birdRoute);
  // The waiting creep reads the new route when it reaches the platform.
  EXPECT_EQ(path->GetWPSectionPath(1), sp->path);
}

TEST_F(PlatformRouteTest, FlyingCreepEntersAPlatformOnAStraightLine) {
  UnitCreep* bird = Spawn("Bird");
  Steps(1);
  ASSERT_EQ(bird->waypointID, 1);
  ASSERT_GT(sp->path.size(), 2u);
  EXPECT_EQ(bird->subPath, (std::vector<Vec3>{sp->path.front(), sp->path.back()}));
}

TEST_F(PlatformRouteTest, IndicatorFollowsANewRouteAtOnce) {
  SceneObject ind = SceneObject::Create("Indicator");
  SceneObject emitter = SceneObject::Create("Trail", ind);
  ParticleEmitter* ps = emitter.AddComponent<ParticleEmitter>();
  PathIndicator* pi = ind.AddComponent<PathIndicator>();
  pi->path = path;
  pi->pSystem = ps;
  pi->delayBeforeStart = 0.5f;
  Frames(1);
  while (!pi->moving) Frames(1);
  Frames(20);
  ASSERT_EQ(pi->waypointID, 1);
  const int index = pi->subWaypointID;
  Block(sp->path[sp->path.size() / 2]);
  EXPECT_EQ(pi->subPath, sp->path);
  EXPECT_EQ(pi->subWaypointID, std::min(index, static_cast<int>(sp->path.size()) - 1));
  EXPECT_GT(ps->emitCount, 0);
}

}  // namespace
