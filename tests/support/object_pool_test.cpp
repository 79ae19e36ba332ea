// Object pool: warm-up, reuse order, automatic return, cap, and objects no pool made.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/object_pool.h"
#include "tests/common/level.h"

using namespace orvan;

namespace {

// Drives the object pool manager through its static New, Spawn and Unspawn calls, then reads the
// pool's own lists to see where the objects went. The fixture starts the manager and makes one
// template before a test body runs, and the tests look up that template's pool through the shared
// instance. Objects move from the inactive list to the active one on Spawn and back on Unspawn or
// when their time runs out. The later tests check the same movement over a long random run and
// while waking copies add pools of their own.
class PoolTest : public orvtest::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    ObjectPoolManager::Init();
    tmpl = SceneObject::Create("Shot");
  }
  // Returns a reference into poolList itself, so tests look the pool up again after calls that may
  // add pools. Init must have run first, since both lookups go through instance.
  Pool& PoolOf(SceneObject t) { return ObjectPoolManager::instance->poolList[ObjectPoolManager::instance->GetPoolID(t)]; }
  SceneObject tmpl;
};

TEST_F(PoolTest, NewFillsUpToTheCountAndNeverPastTheCap) {
  EXPECT_EQ(ObjectPoolManager::New(tmpl, 3), 0);
  Pool& p = PoolOf(tmpl);
  EXPECT_EQ(p.inactiveList.size(), 3u);
  for (SceneObject o : p.inactiveList) {
    EXPECT_FALSE(o.activeSelf());
    EXPECT_EQ(o.parent(), ObjectPoolManager::GetOPMTransform());
  }
  // The count is a target total, not an addition: asking for 2 with 3 present adds nothing, and
  // asking for 5 then adds two.
  ObjectPoolManager::New(tmpl, 2);
  EXPECT_EQ(PoolOf(tmpl).GetTotalObjectCount(), 3);
  ObjectPoolManager::New(tmpl, 5);
  EXPECT_EQ(PoolOf(tmpl).GetTotalObjectCount(), 5);
  SceneObject other = SceneObject::Create("Big");
  // A request over the cap is refused whole rather than trimmed: the pool gets the next ID, 1, but
  // holds no objects.
  EXPECT_EQ(ObjectPoolManager::New(other, 1001), 1);
  EXPECT_EQ(PoolOf(other).GetTotalObjectCount(), 0);
}

TEST_F(PoolTest, SpawningReusesInOrderThenGrows) {
  ObjectPoolManager::New(tmpl, 3);
  // Copied before spawning, because Spawn takes objects out of the inactive list.
  std::vector<SceneObject> warm = PoolOf(tmpl).inactiveList;
  std::vector<SceneObject> got;
  for (int i = 0; i < 4; ++i) got.push_back(ObjectPoolManager::Spawn(tmpl, Vec3{float(i), 0, 0}, Quat::Identity()));
  EXPECT_EQ(got[0], warm[0]);
  EXPECT_EQ(got[1], warm[1]);
  EXPECT_EQ(got[2], warm[2]);
  EXPECT_TRUE(got[3]);
  // Three were warmed up and the fourth spawn found no spare, so the pool grew by one.
  EXPECT_EQ(PoolOf(tmpl).GetTotalObjectCount(), 4);
  EXPECT_TRUE(got[1].activeSelf());
  EXPECT_FALSE(got[1].parent());
  EXPECT_EQ(got[1].position(), (Vec3{1, 0, 0}));
  ObjectPoolManager::Unspawn(got[1]);
  ObjectPoolManager::Unspawn(got[1]);  // twice: harmless
  EXPECT_EQ(PoolOf(tmpl).inactiveList.size(), 1u);
  EXPECT_FALSE(got[1].activeSelf());
}

TEST_F(PoolTest, SpawningAnUnknownTemplateWarnsOnceAndKeepsASpare) {
  LogCapture log;
  SceneObject a = ObjectPoolManager::Spawn(tmpl, {}, Quat::Identity());
  EXPECT_TRUE(a);
  EXPECT_EQ(log.Count("trying to spawn uninitiated object (Shot), creating new pool"), 1);
  // One object was handed out and one kept as the spare, which the second spawn below takes
  // without a new warning.
  EXPECT_EQ(PoolOf(tmpl).GetTotalObjectCount(), 2);
  EXPECT_EQ(PoolOf(tmpl).inactiveList.size(), 1u);
  ObjectPoolManager::Spawn(tmpl, {}, Quat::Identity());
  EXPECT_EQ(log.Count("uninitiated"), 1);
  EXPECT_FALSE(ObjectPoolManager::Spawn(SceneObject(), {}, Quat::Identity()));
  EXPECT_EQ(log.Count("NullReferenceException: obj unspecified"), 1);
}

TEST_F(PoolTest, TimedReturnFollowsGameTime) {
  ObjectPoolManager::New(tmpl, 1);
  SceneObject kept = ObjectPoolManager::Spawn(tmpl, {}, Quat::Identity(), -1);
  SceneObject timed = ObjectPoolManager::Spawn(tmpl, {}, Quat::Identity(), 1.5f);
  // Zero behaves like -1: neither schedules a return. Only the 1.5 second object goes back,
  // between 1.4 and 1.6 seconds of game time.
  SceneObject zero = ObjectPoolManager::Spawn(tmpl, {}, Quat::Identity(), 0);
  GameSeconds(1.4f);
  EXPECT_TRUE(timed.activeSelf());
  GameSeconds(0.2f);
  EXPECT_FALSE(timed.activeSelf());
  EXPECT_TRUE(kept.activeSelf());
  EXPECT_TRUE(zero.activeSelf());
}

TEST_F(PoolTest, ReturningAnObjectNoPoolMadeDestroysIt) {
  ObjectPoolManager::New(tmpl, 1);
  SceneObject stray = SceneObject::Create("Stray");
  ObjectPoolManager::Unspawn(stray);
  EXPECT_FALSE(stray);
}

TEST_F(PoolTest, LongRunsKeepTheReuseOrderOfAPlainList) {
  // A plain model of the pool (front of the spare list first, returns appended) against the
  // pool itself over a long mix of takes, returns, double returns and copies destroyed by others.
  ObjectPoolManager::New(tmpl, 40);
  std::vector<SceneObject> spare = PoolOf(tmpl).inactiveList, out;
  // A fixed seed keeps the sequence the same, so a failing step can be reproduced.
  Random::Seed(11);
  for (int step = 0; step < 3000; ++step) {
    int op = Random::Range(0, 10);
    if (op < 5 || out.empty()) {
      SceneObject got = ObjectPoolManager::Spawn(tmpl, {}, Quat::Identity());
      while (!spare.empty() && !spare.front()) spare.erase(spare.begin());
      // With no spare in the model the pool has to grow, and the new copy cannot be predicted, so
      // only reuse is compared.
      if (!spare.empty()) {
        ASSERT_EQ(got, spare.front()) << "step " << step;
        spare.erase(spare.begin());
      }
      out.push_back(got);
    } else {
      size_t k = static_cast<size_t>(Random::Range(0, static_cast<int>(out.size())));
      SceneObject o = out[k];
      out.erase(out.begin() + static_cast<long>(k));
      if (op == 9 && step % 3 == 0) {
        // The object has left out and never joins spare, so the model forgets it while the pool
        // may still hold its dead handle.
        Destroy(o);  // someone else's doing; the pool must skip it
        continue;
      }
      ObjectPoolManager::Unspawn(o);
      if (op == 8) ObjectPoolManager::Unspawn(o);  // twice: harmless
      // Appended once even after a double return; a duplicate in the pool would break the order
      // check later.
      spare.push_back(o);
      ASSERT_FALSE(o.activeSelf());
    }
  }
  Pool& p = PoolOf(tmpl);
  std::vector<SceneObject> live;
  for (SceneObject o : spare)
    if (o) live.push_back(o);
  std::vector<SceneObject> inactive;
  for (SceneObject o : p.inactiveList)
    if (o) inactive.push_back(o);
  EXPECT_EQ(inactive, live);
  std::vector<SceneObject> active;
  for (SceneObject o : p.activeList)
    if (o) active.push_back(o);
  // Spares must match in order, but active objects only as a set, so both sides are sorted by id.
  auto byId = [](SceneObject a, SceneObject b) { return a.id().index < b.id().index; };
  std::sort(active.begin(), active.end(), byId);
  std::sort(out.begin(), out.end(), byId);
  EXPECT_EQ(active, out);
}

// A copy that makes pools of its own as it wakes (a shot warming up its hit effect's pool).
class PoolsOnWake : public Component {
  ORV_COMPONENT(PoolsOnWake, Component)
  void Awake() override {
    for (int i = 0; i < 20; ++i) ObjectPoolManager::New(SceneObject::Create("Effect"), 1);
  }
};

TEST_F(PoolTest, CopiesThatMakePoolsWhileTheirOwnPoolFillsOrGrows) {
  // The template is already active, so adding the component wakes it and makes 20 pools before its
  // own exists.
  tmpl.AddComponent<PoolsOnWake>();
  ObjectPoolManager::New(tmpl, 3);
  EXPECT_EQ(PoolOf(tmpl).GetTotalObjectCount(), 3);
  for (int i = 0; i < 3; ++i) ObjectPoolManager::Spawn(tmpl, {}, Quat::Identity());
  SceneObject grown = ObjectPoolManager::Spawn(tmpl, {}, Quat::Identity());
  EXPECT_EQ(PoolOf(tmpl).activeList.size(), 4u);
  EXPECT_EQ(PoolOf(tmpl).activeList.back(), grown);
  // Five wakes made 20 pools apiece: the template, three warmed copies and the one grown. With the
  // template's own pool that is 101.
  EXPECT_EQ(ObjectPoolManager::instance->poolList.size(), 1u + 20 * 5);  // the template woke too
}

}  // namespace
