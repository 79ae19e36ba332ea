// Creeps: walking in fixed steps, the remaining-distance estimate, the dynamic offset, flying
// shortcuts, the destination on plain and looping paths, and what a kill pays and releases.
#include <gtest/gtest.h>

#include <set>

#include "core/orvan.h"
#include "platform/data_limits.h"
#include "platform/log.h"
#include "progression/ability_manager.h"
#include "support/object_pool.h"
#include "waves/spawn_manager.h"
#include "tests/common/creep_fixture.h"

using namespace orvan;

namespace {

// Moves creeps along small hand-made paths and checks their position, section index and remaining
// distance, then what arriving or dying does to the player and the field. Creep definitions are
// registered first, PathLevel then builds a level around them, and only after that can SpawnCreep
// place one on the path. Steps advances the game in fixed steps of 0.015 seconds, so expected
// positions follow from speed times step count. A test that builds a second level calls ResetAll
// in between. The kill tests call Destroyed directly instead of waiting for damage, and read the
// rewards and children right afterwards.
class CreepTest : public orvtest::CreepLevel {};

TEST_F(CreepTest, WalksFixedStepsWithoutOvershootAndCountsDownItsDistance) {
  struct Case {
    float speed, slow;
  } cases[] = {{2, 1}, {2, 0.5f}, {4, 0.25f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << k.speed << " slow " << k.slow);
    ResetAll();
    Creep("Runner", orvtest::Json(R"("moveSpeed":$speed)", {{"speed", k.speed}}));
    ASSERT_TRUE(PathLevel({{0, 0, 0}, {0.1f, 0, 0}, {0.1f, 0, 3}}));
    UnitCreep* c = SpawnCreep("Runner");
    ASSERT_NE(c, nullptr);
    c->slowMultiplier = k.slow;
    // Speed 2 without slowing gives 0.03 units per step; the other two cases both come to 0.015,
    // once by halving 2 and once by quartering 4.
    const float step = k.speed * k.slow * 0.015f;
    EXPECT_FLOAT_EQ(c->distFromDestination, 3.1f);
    EXPECT_FLOAT_EQ(c->GetMoveSpeed(), k.speed * k.slow);

    // Towards the first point: full steps, then the short rest; never past it.
    int stepsToB = static_cast<int>(std::ceil(0.1f / step - 1e-4f));
    // The estimate loses a full step even when the creep moves less. At 0.03 per step the first
    // 0.1 units take four steps, so it falls by 0.12 to 2.98 although 3 units are still ahead.
    float expectedDist = 3.1f;
    for (int i = 1; i <= stepsToB; ++i) {
      Steps(1);
      expectedDist -= step;
      float x = c->gameObject().position().x;
      EXPECT_NEAR(x, std::min(0.1f, step * static_cast<float>(i)), 1e-5f);
      EXPECT_LE(x, 0.1f + 1e-6f);
      EXPECT_NEAR(c->distFromDestination, expectedDist, 1e-4f);  // the full step, even the short last one
      EXPECT_EQ(c->waypointID, 1);
    }
    // The step that notices the arrival moves nothing and only takes the next section.
    Vec3 at = c->gameObject().position();
    Steps(1);
    EXPECT_EQ(c->gameObject().position(), at);
    EXPECT_EQ(c->waypointID, 2);
    EXPECT_NEAR(c->distFromDestination, expectedDist, 1e-4f);
    Steps(1);
    EXPECT_NEAR(c->gameObject().position().z, step, 1e-5f);
  }
}

// All points coincide, so there is never any distance to walk and each step can only notice an
// arrival. If a step went on to further points after noticing one, the creep would run through the
// whole path at once.
TEST_F(CreepTest, AdvancesAtMostOnePointPerStep) {
  Creep("Runner", "");
  // Every waypoint where the creep already stands, the last one with a three-point polyline.
  ASSERT_TRUE(PathLevel({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
  UnitCreep* c = SpawnCreep("Runner");
  EXPECT_EQ(c->waypointID, 1);
  Steps(1);
  EXPECT_EQ(c->waypointID, 2);
  Steps(1);
  EXPECT_EQ(c->waypointID, 3);
  // Heading for the last point is not yet arriving: the creep lives until a further step notices
  // that it stands there.
  EXPECT_FALSE(c->destroyed);
  Steps(1);
  EXPECT_TRUE(c->destroyed);  // reached the end in the fourth step
}

TEST_F(CreepTest, KeepsItsDynamicOffsetForLife) {
  Creep("Runner", R"("moveSpeed":5,"rotateTowardsDestination":false)");
  ASSERT_TRUE(PathLevel({{0, 0, 0}, {5, 0, 0}, {5, 0, 5}}, R"(,"dynamicOffset":1)"));
  std::set<float> xs;
  for (int i = 0; i < 6; ++i) {
    UnitCreep* c = SpawnCreep("Runner");
    Vec3 o = c->GetPathDynamicOffset();
    EXPECT_LE(std::fabs(o.x), 1.0f);
    EXPECT_LE(std::fabs(o.z), 1.0f);
    EXPECT_EQ(o.y, 0.0f);
    EXPECT_EQ(c->gameObject().position(), o);  // moved off the spawn point by it
    xs.insert(o.x);
  }
  // The offsets are random, so one coincidence among the six is tolerated, but a single offset
  // shared by all creeps fails.
  EXPECT_GT(xs.size(), 4u);
  UnitCreep* c = FindObjectsOfType<UnitCreep>().back();
  const Vec3 o = c->GetPathDynamicOffset();
  // With an offset near zero the parallel track would be the path itself and the checks below
  // would prove nothing.
  ASSERT_GT(std::fabs(o.x) + std::fabs(o.z), 0.05f);
  // Walks the parallel track: it turns the corner at (5,0,0) + offset, then keeps x = 5 + o.x.
  for (int i = 0; i < 200 && c->waypointID < 2; ++i) Steps(1);
  // At 0.075 units per step the 5 units to the corner take 67 steps and one more to notice the
  // arrival, so the limit of 200 only stops a creep that is stuck.
  ASSERT_EQ(c->waypointID, 2);
  EXPECT_NEAR(c->gameObject().position().x, 5 + o.x, 1e-4f);
  EXPECT_NEAR(c->gameObject().position().z, o.z, 1e-4f);
  // Twenty steps cover 1.5 of the 5 units on this section, so the creep cannot reach its end and
  // the section index must stay 2.
  Steps(20);
  ASSERT_EQ(c->waypointID, 2);
  EXPECT_NEAR(c->gameObject().position().x, 5 + o.x, 1e-4f);
  EXPECT_NEAR(c->gameObject().position().z, o.z + 20 * 5 * 0.015f, 1e-3f);
  EXPECT_EQ(c->GetPathDynamicOffset(), o);
}

// The first section climbs at 45 degrees, so a creep facing its target fully would have a forward
// y of about 0.7. With the X rotation off the creep turns but stays level, and with speed 0 it
// does not turn at all.
TEST_F(CreepTest, TurnsOnlyWhenItMovesAndPitchesOnlyWhenAsked) {
  Creep("Still", R"("moveSpeed":0)");
  Creep("Level", R"("rotateTowardsDestinationX":false)");
  Creep("Pitch", "");
  ASSERT_TRUE(PathLevel({{0, 0, 0}, {0, 5, 5}, {0, 5, 10}}));
  UnitCreep* still = SpawnCreep("Still");
  UnitCreep* level = SpawnCreep("Level");
  UnitCreep* pitch = SpawnCreep("Pitch");
  Quat before = still->gameObject().rotation();
  Steps(30);
  EXPECT_EQ(still->gameObject().rotation(), before);
  EXPECT_EQ(still->gameObject().position(), Vec3());
  EXPECT_NEAR(level->gameObject().forward().y, 0.0f, 1e-5f);
  EXPECT_GT(pitch->gameObject().forward().y, 0.3f);
}

TEST_F(CreepTest, FlyingCreepCutsAPolylineToItsEnds) {
  Creep("Bird", R"("flying":true)");
  Creep("Runner", "");
  ASSERT_TRUE(PathLevel({{0, 0, 0}, {1, 0, 0}}));
  UnitCreep* bird = SpawnCreep("Bird");
  EXPECT_EQ(bird->gameObject().layer(), Orvan::GetLayerCreepF());
  // The detour through z = 3 is dropped and only the first and last points stay, so the flyer goes
  // straight from x = 2 to x = 6. The runner below keeps every point it is given.
  bird->SetSubPath({{2, 0, 0}, {2, 0, 3}, {4, 0, 3}, {4, 0, 0}, {6, 0, 0}});
  EXPECT_EQ(bird->subPath, (std::vector<Vec3>{{2, 0, 0}, {6, 0, 0}}));
  UnitCreep* runner = SpawnCreep("Runner");
  EXPECT_EQ(runner->gameObject().layer(), Orvan::GetLayerCreep());
  runner->SetSubPath({{2, 0, 0}, {2, 0, 3}, {4, 0, 3}});
  EXPECT_EQ(runner->subPath.size(), 3u);
}

TEST_F(CreepTest, DestinationCostsLifeOnceOrEveryLap) {
  Creep("Runner", R"("moveSpeed":10,"lifeCost":3)");
  ASSERT_TRUE(PathLevel({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}));
  int arrivals = 0;
  Subscription counting = Orvan::onCreepDestinationE.Subscribe([&](UnitCreep*) { ++arrivals; });
  UnitCreep* c = SpawnCreep("Runner");
  // The object is held separately so its active state can still be asked for after the creep has
  // left the field.
  SceneObject obj = c->gameObject();
  // Each section of 1 unit takes seven steps of 0.15 and one to notice the point, so the creep
  // arrives after about 16 steps. The remaining steps show that an arrival costs its 3 lives only
  // once.
  Steps(100);
  EXPECT_EQ(GameControl::GetPlayerLife(), 17);
  EXPECT_EQ(arrivals, 1);
  EXPECT_FALSE(obj.activeSelf());  // back in the pool
  EXPECT_EQ(ResourceManager::GetResourceValues(), (RscValues{0, 0, 0}));

  ResetAll();
  Creep("Runner", R"("moveSpeed":10,"lifeCost":2)");
  ASSERT_TRUE(PathLevel({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, R"(,"loop":true,"loopPoint":0)"));
  arrivals = 0;
  counting = Orvan::onCreepDestinationE.Subscribe([&](UnitCreep*) { ++arrivals; });
  c = SpawnCreep("Runner");
  // Only the three sides from the spawn point to the last point count, not the way back to the
  // start of the loop.
  EXPECT_FLOAT_EQ(c->distFromDestination, 3);
  // The first lap is 3 units at 0.15 per step, later ones 3.4, plus a step at each point. The
  // remaining distance is not measured again at a new lap: it counts down through every lap.
  float last = c->distFromDestination;
  for (int i = 0; i < 100; ++i) {
    Steps(1);
    EXPECT_LE(c->distFromDestination, last) << "step " << i;
    last = c->distFromDestination;
  }
  // The first lap takes about 24 steps and later ones about 27, because they cut from (0,0,1)
  // straight to (1,0,0), roughly 1.41 units, before the two sides of 1. The third arrival
  // therefore falls near step 78 of 100.
  EXPECT_GE(arrivals, 3);
  EXPECT_EQ(GameControl::GetPlayerLife(), 20 - 2 * arrivals);
  EXPECT_FALSE(c->destroyed);
  EXPECT_TRUE(c->gameObject().activeSelf());
  // The first lap uses up the initial 3, and each further one takes the estimate at least 3.4
  // below zero, so three arrivals mean -6.8 or less. Code that compares this value must expect
  // negative numbers.
  EXPECT_LE(c->distFromDestination, -3.4f * static_cast<float>(arrivals - 1) + 1e-3f);  // every lap walked counts
}

class CreepKillTest : public orvtest::CreepLevel {};

// The upper resource bound is excluded: 5 to 10 pays 5, 6, 7, 8 or 9. Life has no ceiling at its
// starting 20, while energy stops at the manager's full value.
TEST_F(CreepKillTest, PaysTheResourceBoundsEnergyAndLifeOnce) {
  Creep("Runner", R"("moveSpeed":0,"valueRscMin":[5,2],"valueRscMax":[10,2],"lifeValue":2,"valueEnergyGain":7)");
  Creep("Greedy", R"("moveSpeed":0,"valueRscMin":[1,1,1,1],"valueRscMax":[1,1,1,1])");
  ASSERT_TRUE(PathLevel({{0, 0, 0}, {1, 0, 0}}, "",
                        {R"({"name":"Abilities","components":[{"type":"AbilityManager","fullEnergy":1000}]})"}));
  std::set<int> paid;
  int before = ResourceManager::GetResourceValues()[0];
  // Two hundred kills make it practically certain that each of the five possible amounts turns up,
  // and their total also serves the sums below: 200 times 2 gives 400 for both the second resource
  // and the life.
  for (int i = 0; i < 200; ++i) {
    UnitCreep* c = SpawnCreep("Runner");
    c->Destroyed();
    c->Destroyed();  // a second killing blow pays nothing more
    int now = ResourceManager::GetResourceValues()[0];
    paid.insert(now - before);
    before = now;
  }
  EXPECT_EQ(paid, (std::set<int>{5, 6, 7, 8, 9}));
  // Equal bounds pay exactly; the third kind has no bounds and pays 0.
  EXPECT_EQ(ResourceManager::GetResourceValues()[1], 400);
  EXPECT_EQ(ResourceManager::GetResourceValues()[2], 0);
  EXPECT_EQ(GameControl::GetPlayerLife(), 20 + 400);
  EXPECT_FLOAT_EQ(AbilityManager::GetEnergy(), 1000);  // 1400 capped

  // There are three kinds of resource, so a list of four bounds is cut to three and the kill still
  // pays 1 of each kind.
  UnitCreep* g = SpawnCreep("Greedy");
  EXPECT_EQ(g->valueRscMin.size(), 3u);  // the fourth bound is dropped
  RscValues start = ResourceManager::GetResourceValues();
  g->Destroyed();
  RscValues end = ResourceManager::GetResourceValues();
  EXPECT_EQ(end[0] - start[0], 1);
  EXPECT_EQ(end[2] - start[2], 1);
}

// Children take hit points and shield from the parent's defaults times the multiplier, not from
// their own definition: 100 and 40 at 0.5 give 50 and 20, in place of Small's 7 and 3. They also
// inherit the wave and the place on the path, with a scatter of at most 0.5 on x and z.
TEST_F(CreepKillTest, SplitsIntoChildrenThatCarryOnFromItsPlace) {
  Creep("Small", R"("defaultHP":7,"defaultShield":3)");
  Creep("Big", R"("moveSpeed":1,"defaultHP":100,"defaultShield":40,"spawnUponDestroyed":"Creeps/Small",
                 "spawnUponDestroyedCount":3,"spawnUnitHPMultiplier":0.5)");
  ASSERT_TRUE(PathLevel({{0, 0, 0}, {1, 0, 0}, {1, 0, 3}, {4, 0, 3}}));
  UnitCreep* big = SpawnCreep("Big", 4);
  // The corner is reached and noticed after 68 steps of 0.015, and the other 22 lead about 0.33
  // units into section 2. Splitting in the middle of a section shows that children do not start
  // over from the spawn point.
  Steps(90);  // past the first corner, on section 2
  ASSERT_EQ(big->waypointID, 2);
  // Taken before the kill, because the parent's object is released by it.
  Vec3 at = big->gameObject().position();
  big->Destroyed();
  std::vector<UnitCreep*> kids;
  for (UnitCreep* c : FindObjectsOfType<UnitCreep>())
    if (c != big && !c->destroyed) kids.push_back(c);
  ASSERT_EQ(kids.size(), 3u);
  for (UnitCreep* k : kids) {
    EXPECT_FLOAT_EQ(k->defaultHP, 50);
    EXPECT_FLOAT_EQ(k->HP, 50);
    EXPECT_FLOAT_EQ(k->shield, 20);
    EXPECT_EQ(k->waveID, 4);
    EXPECT_EQ(k->waypointID, 2);
    EXPECT_EQ(k->subWaypointID, big->subWaypointID);
    EXPECT_EQ(k->subPath, big->subPath);
    Vec3 d = k->gameObject().position() - at;
    EXPECT_LE(std::fabs(d.x), 0.5f);
    EXPECT_LE(std::fabs(d.z), 0.5f);
  }
}

TEST_F(CreepKillTest, ReleasedChildrenWalkAtTheirOwnSpeedWhateverTheirPooledCopyCarried) {
  Creep("Small", R"("moveSpeed":2)");
  Creep("Big", R"("moveSpeed":1,"spawnUponDestroyed":"Creeps/Small","spawnUponDestroyedCount":2)");
  ASSERT_TRUE(PathLevel({{0, 0, 0}, {1, 0, 0}, {1, 0, 3}}));
  // Copies of Small that an earlier wave sped up, now back in the pool.
  for (int i = 0; i < 2; ++i) {
    UnitCreep* fast = SpawnCreep("Small");
    // Leaves a speed on the pooled copy that differs from the definition's 2. If spawning did not
    // restore the field, a child made from this copy would walk at 9.
    fast->moveSpeed = 9;
    ObjectPoolManager::Unspawn(fast->gameObject());
  }
  UnitCreep* big = SpawnCreep("Big");
  big->Destroyed();
  int kids = 0;
  for (UnitCreep* c : FindObjectsOfType<UnitCreep>())
    if (c != big && !c->destroyed) {
      EXPECT_FLOAT_EQ(c->moveSpeed, 2);
      ++kids;
    }
  // Without this count the loop above would also pass if no child had appeared.
  EXPECT_EQ(kids, 2);
}

TEST_F(CreepKillTest, ACreepSplitsIntoAtMostTheMostCreepsSpawnedAtOnce) {
  using plat::limits::kMostCreepsSpawnedAtOnce;
  // Starts with 101, the first value past the limit, and ends with the largest 32-bit integer.
  // Each is refused while the definition loads, so such a creep never gets as far as spawning.
  for (int count : {kMostCreepsSpawnedAtOnce + 1, 1000000, 2147483647}) {
    Creep("Big", "\"spawnUponDestroyed\":\"Creeps/Big\",\"spawnUponDestroyedCount\":" + std::to_string(count));
    plat::LogCapture log;
    EXPECT_FALSE(plat::Resources::Load("Creeps/Big")) << count;
    ASSERT_EQ(plat::Resources::LastProblems().size(), 1u);
    EXPECT_EQ(plat::Resources::LastProblems()[0].location, "/components/0/spawnUponDestroyedCount");
    EXPECT_EQ(plat::Resources::LastProblems()[0].message,
              std::to_string(count) + " is not allowed here: the value must be from 0 to 100");
  }
}

// Every kill removes one creep and asks for 100 more of the same sort, so without a limit the
// field would grow by 99 each time.
TEST_F(CreepKillTest, CreepsThatSplitIntoThemselvesStopWhereTheFieldIsFull) {
  using plat::limits::kMostCreepsAlive;
  Creep("Hydra", "\"moveSpeed\":0,\"spawnUponDestroyed\":\"Creeps/Hydra\",\"spawnUponDestroyedCount\":100");
  ASSERT_TRUE(PathLevel({{0, 0, 0}, {10, 0, 0}}, "",
                        {R"({"name":"SpawnManager","components":[{"type":"SpawnManager","defaultPath":"#path"}]})"}));
  ASSERT_TRUE(SpawnManager::instance);
  std::vector<UnitCreep*> alive = {SpawnCreep("Hydra")};
  plat::LogCapture log;
  int kills = 0;
  // About one kill per 100 places is enough to fill the field. Allowing twice as many makes later
  // kills ask for children when there is no room, which is the situation under test.
  while (!alive.empty() && kills < 2 * kMostCreepsAlive / 100) {
    UnitCreep* c = alive.back();
    alive.pop_back();
    c->Destroyed();
    ++kills;
    // The list is rebuilt only once the known creeps are used up, so the field is not searched
    // after every kill.
    if (alive.empty())
      for (UnitCreep* u : FindObjectsOfType<UnitCreep>())
        if (!u->destroyed) alive.push_back(u);
  }
  int onField = 0;
  for (UnitCreep* u : FindObjectsOfType<UnitCreep>()) onField += u->destroyed ? 0 : 1;
  EXPECT_LE(SpawnManager::GetActiveUnitCount(), kMostCreepsAlive);
  EXPECT_LE(onField, kMostCreepsAlive + 1);
  // The lower bound shows that the field really filled up to within one batch of 100; otherwise
  // the upper bounds would also hold if splitting had stopped early.
  EXPECT_GE(onField, kMostCreepsAlive - 100);
  EXPECT_EQ(log.Count("the most there can be"), 1);  // said once, not at every kill
}

}  // namespace
