// Colliders on scene objects: they follow their object, its layer and its active state, and
// report trigger contacts to the components of both objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/colliders.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "tests/common/world.h"

using namespace plat;

namespace {

// Builds small scenes of spheres, boxes and terrain and checks through overlap and ray queries
// that the physics sees what the scene objects say. The query tests create objects with Sphere,
// change them through the object interface and read the names found back through Hits. The trigger
// test runs frames instead and reads g_contacts, which ContactLog components on both objects
// append to; the list is global, so it is cleared before each new set of contacts is awaited. The
// last tests load scene text that has to be refused and look at the problems Resources reports for
// it.
std::vector<std::string> g_contacts;

// An entry reads "own+other" on enter and "own-other" on exit, so one contact between two logging
// objects gives two entries, one written from each side.
class ContactLog : public Component {
  ORV_COMPONENT(ContactLog, Component)
  void OnTriggerEnter(Collider& other) override {
    g_contacts.push_back(std::string(gameObject().name()) + "+" + std::string(other.gameObject().name()));
  }
  void OnTriggerExit(Collider& other) override {
    g_contacts.push_back(std::string(gameObject().name()) + "-" + std::string(other.gameObject().name()));
  }
};

class CollidersTest : public orvtest::WorldTest {
 protected:
  // The position is in world space also when there is a parent, so a child's local offset follows
  // from where the parent stands at the time of the call. Layer and position are set before the
  // collider is added.
  SceneObject Sphere(const char* name, Vec3 pos, float r, int layer, SceneObject parent = {}) {
    SceneObject o = SceneObject::Create(name, parent);
    o.SetLayer(layer);
    o.SetPosition(pos);
    o.AddComponent<SphereCollider>()->SetRadius(r);
    return o;
  }
  // Names come back in the order of the query and are not made unique. Comparing with a one-name
  // list therefore also proves that nothing else was found and that no collider was found twice.
  std::vector<std::string> Hits(Vec3 c, float r, LayerSet mask) {
    std::vector<std::string> names;
    for (Collider* col : Physics::OverlapSphere(c, r, mask)) names.emplace_back(col->gameObject().name());
    return names;
  }
};

TEST_F(CollidersTest, CollidersFollowMovesLayersAndActivation) {
  SceneObject root = SceneObject::Create("root");
  // The child stands exactly on its parent, so moving the root to x = 10 puts "a" on the same spot
  // as "b". From then on only the layers tell the two apart.
  SceneObject a = Sphere("a", {0, 0, 0}, 0.5f, 31, root);
  Sphere("b", {10, 0, 0}, 0.5f, 29);
  EXPECT_EQ(Hits({0, 0, 0}, 1, LayerSet::Of(31)), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(Hits({0, 0, 0}, 1, LayerSet::Of(29)).empty());

  root.SetPosition({10, 0, 0});  // the child's collider moves with its parent
  // No frame runs between a change and the query after it, here and in the rest of the test: the
  // query itself has to see the new state.
  EXPECT_TRUE(Hits({0, 0, 0}, 1, LayerSet::All()).empty());
  EXPECT_EQ(Hits({10, 0, 0}, 1, LayerSet::Of(31)), (std::vector<std::string>{"a"}));

  a.SetLayer(30);
  EXPECT_TRUE(Hits({10, 0, 0}, 1, LayerSet::Of(31)).empty());
  EXPECT_EQ(Hits({10, 0, 0}, 1, LayerSet::Of(30)), (std::vector<std::string>{"a"}));

  // It is the parent that is switched off, so "a" must drop out because of an inactive ancestor;
  // "b" on the same spot shows that the query still works.
  root.SetActive(false);
  EXPECT_EQ(Hits({10, 0, 0}, 1, LayerSet::All()), (std::vector<std::string>{"b"}));
  root.SetActive(true);
  root.SetLocalScale({4, 4, 4});  // radius grows with scale: 0.5 * 4
  // The scaled sphere ends at z = 2. A query ball of 0.1 at 2.05 reaches down to 1.95 and touches
  // it; at 2.2 it reaches only 2.1 and misses.
  EXPECT_EQ(Hits({10, 0, 2.05f}, 0.1f, LayerSet::Of(30)).size(), 1u);
  EXPECT_EQ(Hits({10, 0, 2.2f}, 0.1f, LayerSet::Of(30)).size(), 0u);
  Destroy(root);
  EXPECT_EQ(Hits({10, 0, 0}, 1, LayerSet::All()), (std::vector<std::string>{"b"}));
}

// Several colliders on one object: whichever of them are enabled follow it as it moves and
// changes scale, however they were switched off and on.
TEST_F(CollidersTest, EveryEnabledColliderOfAnObjectFollowsIt) {
  SceneObject o = Sphere("o", {0, 0, 0}, 0.5f, 31);
  auto* first = o.GetComponent<SphereCollider>();
  auto* second = o.AddComponent<SphereCollider>();
  second->radius = 0.5f;
  second->center = {0, 0, 5};
  // Returns the colliders themselves rather than names, since both belong to the same object and a
  // name could not tell them apart.
  auto at = [&](Vec3 p) { return Physics::OverlapSphere(p, 0.1f, LayerSet::Of(31)); };

  // The first collider is off during this move, so the second has to follow on its own: its centre
  // offset of 5 puts it at (10, 0, 5).
  first->SetEnabled(false);
  o.SetPosition({10, 0, 0});
  EXPECT_EQ(at({10, 0, 5}), (std::vector<Collider*>{second}));
  // The roles are swapped before the next move. The first collider missed the move to x = 10 and
  // must still end at x = 20.
  second->SetEnabled(false);
  first->SetEnabled(true);
  o.SetPosition({20, 0, 0});
  EXPECT_EQ(at({20, 0, 0}), (std::vector<Collider*>{first}));
  second->SetEnabled(true);
  first->SetEnabled(false);
  o.SetPosition({30, 0, 0});
  o.SetLocalScale({2, 2, 2});  // the radius follows the scale: 1
  // The scale also doubles the centre offset, from 5 to 10, so this sphere ends at z = 11. With
  // the old radius it would end at 10.5, out of reach of a query that starts at 10.85.
  EXPECT_EQ(at({30, 0, 10.95f}), (std::vector<Collider*>{second}));
  EXPECT_TRUE(at({30, 0, 0}).empty());
  // The first collider was off while the scale changed. The query at z = 0.95 below finds it only
  // if it has taken up the new radius of 1 all the same.
  first->SetEnabled(true);
  o.SetPosition({40, 0, 0});
  EXPECT_EQ(at({40, 0, 0.95f}), (std::vector<Collider*>{first}));
  EXPECT_EQ(at({40, 0, 10.95f}), (std::vector<Collider*>{second}));
}

TEST_F(CollidersTest, ACopyOfALiveObjectHasAColliderOfItsOwn) {
  SceneObject a = Sphere("a", {0, 0, 0}, 0.5f, 3);
  SceneObject b = Instantiate(a, {10, 0, 0}, Quat::Identity());
  // Renamed so that Hits can tell the copy from its source.
  b.SetName("b");
  EXPECT_EQ(Hits({10, 0, 0}, 1, LayerSet::All()), (std::vector<std::string>{"b"}));
  Destroy(b);
  EXPECT_EQ(Hits({0, 0, 0}, 1, LayerSet::All()), (std::vector<std::string>{"a"})) << "the original keeps its own";
}

TEST_F(CollidersTest, RaysFromTheMainCameraHitBoxesAndTerrain) {
  SceneObject cam = SceneObject::Create("cam");
  cam.SetTag("MainCamera");
  cam.AddComponent<Camera>();
  cam.SetPosition({0, 20, 0});
  cam.SetRotation(Quat::Euler(90, 0, 0));  // looking straight down
  // The rays below all start from Camera::main(), so the test stops here if that is not the camera
  // just made.
  ASSERT_EQ(Camera::main(), cam.GetComponent<Camera>());

  SceneObject ground = SceneObject::Create("ground");
  ground.SetLayer(26);
  // Three samples 10 apart span 20 units, so this corner centres the ground on the origin.
  ground.SetPosition({-10, 0, -10});
  auto* t = ground.AddComponent<TerrainCollider>();
  (void)t;
  // The fields are filled in while the object is inactive, so sample counts, cell sizes and
  // heights take effect together when it is switched on again.
  ground.SetActive(false);
  auto* tc = ground.GetComponent<TerrainCollider>();
  tc->samplesX = tc->samplesZ = 3;
  tc->cellSizeX = tc->cellSizeZ = 10;
  // The peak is the fifth of nine heights, index 1 * 3 + 1 = 4: the middle sample whichever axis
  // the rows run along. It lies at -10 + 10 = 0 on both axes.
  tc->heights = {0, 0, 0, 0, 2, 0, 0, 0, 0};
  ground.SetActive(true);

  SceneObject box = SceneObject::Create("box");
  box.SetLayer(29);
  box.SetPosition({5, 1, 5});
  box.AddComponent<BoxCollider>();

  // The screen centre looks at (0, ?, 0): the terrain peak of height 2 is there.
  Ray centre = Camera::main()->ScreenPointToRay({640, 360, 0});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(centre, hit, Physics::kInfinity, LayerSet::Of(26)));
  EXPECT_NEAR(hit.point.y, 2, 1e-3f);
  EXPECT_EQ(hit.gameObject(), ground);
  EXPECT_NEAR(tc->SampleHeight({0, 0, 0}), 2, 1e-4f);

  // Goes from world to screen and back to a ray, so the ray must pass through the box centre if
  // the two conversions agree. From (0, 20, 0) it comes down to y = 1.5 at x = z = 4.87, within
  // the top face that spans 4.5 to 5.5, hence the height expected below.
  Vec3 s = Camera::main()->WorldToScreenPoint({5, 1, 5});
  ASSERT_TRUE(Physics::Raycast(Camera::main()->ScreenPointToRay(s), hit, Physics::kInfinity, LayerSet::Of(29)));
  EXPECT_EQ(hit.gameObject(), box);
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
  // The same ray with a mask that holds neither the box's layer nor the ground's.
  EXPECT_FALSE(Physics::Raycast(Camera::main()->ScreenPointToRay(s), hit, Physics::kInfinity, LayerSet::Of(31)));
}

TEST_F(CollidersTest, TriggerContactsReachBothObjectsOnFixedSteps) {
  g_contacts.clear();
  SceneObject shot = Sphere("shot", {0, 0, 0}, 0.5f, 28);
  // Only the shot is a trigger, yet the contact has to reach the components of both objects.
  shot.GetComponent<SphereCollider>()->SetTrigger(true);
  shot.AddComponent<ContactLog>();
  SceneObject creep = Sphere("creep", {5, 0, 0}, 0.5f, 31);
  creep.AddComponent<ContactLog>();
  Frames(2);
  EXPECT_TRUE(g_contacts.empty());
  // The centres are now 0.5 apart and the radii add up to 1, so the spheres overlap; before, they
  // were 5 apart.
  shot.SetPosition({4.5f, 0, 0});
  Frames(2);
  // Sorted because the test does not fix which of the two objects hears of the contact first.
  std::sort(g_contacts.begin(), g_contacts.end());
  EXPECT_EQ(g_contacts, (std::vector<std::string>{"creep+shot", "shot+creep"}));
  g_contacts.clear();
  shot.SetPosition({0, 0, 0});
  Frames(2);
  std::sort(g_contacts.begin(), g_contacts.end());
  EXPECT_EQ(g_contacts, (std::vector<std::string>{"creep-shot", "shot-creep"}));
  g_contacts.clear();
  // Shots do not touch shots once that layer pair is switched off.
  Physics::IgnoreLayerCollision(28, 28, true);
  // At 0.2 from the first shot this sphere overlaps it from the start, and the first shot still
  // carries its ContactLog, so a contact would show up in the list.
  Sphere("shot2", {0.2f, 0, 0}, 0.5f, 28);
  Frames(2);
  EXPECT_TRUE(g_contacts.empty());
  Physics::IgnoreLayerCollision(28, 28, false);
}

}  // namespace

// Stands outside the unnamed namespace, which is closed before it and opened again after it;
// ContactLog can still be named here.
ORV_REGISTER_COMPONENT(ContactLog);

namespace {
TEST_F(CollidersTest, AMovedObjectDestroyedBeforeTheNextQueryIsForgotten) {
  SceneObject a = Sphere("a", {0, 0, 0}, 0.5f, 31);
  Sphere("b", {3, 0, 0}, 0.5f, 31);
  a.SetPosition({1, 0, 0});  // queued for the next query
  Destroy(a);
  Engine::CollectDestroyed();  // its memory is gone before anyone asks
  // The ball of radius 5 covers the old place of "a", its queued place and "b", so a leftover of
  // "a" would show at either position.
  EXPECT_EQ(Hits({0, 0, 0}, 5, LayerSet::All()), (std::vector<std::string>{"b"}));
  SceneObject c = Sphere("c", {0, 0, 0}, 0.5f, 31);
  c.SetPosition({2, 0, 0});
  // The reset comes while the move of "c" is still waiting for a query, and that must not bring
  // its collider back.
  Engine::Reset();
  EXPECT_TRUE(Hits({0, 0, 0}, 5, LayerSet::All()).empty());
}
// A crowd moved object by object, far more objects than the physics brings up to date at a
// time: each collider ends where the last move of its object, or of the parent it hangs from,
// left it, also after it was brought up to date in between; a destroyed one is forgotten.
TEST_F(CollidersTest, EveryColliderOfACrowdEndsWhereItsLastMoveLeftIt) {
  constexpr int kCount = 150;
  std::vector<SceneObject> parents, kids;
  // Neighbours stand 10 apart, so a query ball of 0.1 can only meet the objects of one index.
  auto x = [](int i) { return static_cast<float>(i) * 10.0f; };
  for (int i = 0; i < kCount; ++i) {
    parents.push_back(Sphere(("p" + std::to_string(i)).c_str(), {x(i), 0, 0}, 0.5f, 31));
    kids.push_back(Sphere(("k" + std::to_string(i)).c_str(), {x(i), 0, 5}, 0.5f, 30, parents.back()));
  }
  // This query comes between creation and the moves, so the colliders have been brought up to date
  // once before they move again.
  EXPECT_EQ(Hits({x(7), 0, 5}, 0.1f, LayerSet::All()), (std::vector<std::string>{"k7"}));
  for (int i = 0; i < kCount; ++i) parents[i].SetPosition({x(i), 0, 100});
  // Changes the kids' offset from 5 to 3 while their parents' moves are still pending; the end
  // position has to combine this with the parents' later move.
  for (int i = 0; i < kCount; ++i) kids[i].SetLocalPosition({0, 0, 3});
  for (int i = 0; i < kCount; ++i) {
    parents[i].SetPosition({x(i), 0, 200});
    // Kids 25, 75 and 125 go right after their parent has moved, while that move is still to be
    // applied.
    if (i % 50 == 25) Destroy(kids[i]);
  }
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Hits({x(i), 0, 200}, 0.1f, LayerSet::Of(31)), (std::vector<std::string>{"p" + std::to_string(i)}));
    std::vector<std::string> kid;
    if (i % 50 != 25) kid.push_back("k" + std::to_string(i));
    // Parent at 200 plus the local offset of 3. For a destroyed kid the expected list stays empty.
    EXPECT_EQ(Hits({x(i), 0, 203}, 0.1f, LayerSet::Of(30)), kid);
  }
  // Nothing may be left at the stop on the way: this ball would reach both a parent at z = 100 and
  // a kid at 103.
  EXPECT_TRUE(Hits({x(3), 0, 100}, 4, LayerSet::All()).empty());
}

TEST_F(CollidersTest, AColliderThePhysicsCannotHoldRefusesItsFile) {
  LogCapture log;
  struct Case {
    std::string object, message;
  };
  // 3e38 still fits a float, but ten times that overflows to infinity, so in the last two cases
  // scale and size are each finite and only their product is not. For the sphere, one stretched
  // axis makes all three extents infinite.
  const std::vector<Case> cases = {
      {R"({"name": "Wall", "components": [{"type": "BoxCollider", "size": [-1, 1, 1]}]})",
       "the box collider is -1 x 1 x 1 in the world at (0, 0, 0)"},
      {R"({"name": "Wall", "scale": [3e38, 1, 1], "components": [{"type": "BoxCollider", "size": [10, 1, 1]}]})",
       "the box collider is inf x 1 x 1"},
      {R"({"name": "Ball", "scale": [3e38, 1, 1], "components": [{"type": "SphereCollider", "radius": 10}]})",
       "the sphere collider is inf x inf x inf in the world at (0, 0, 0)"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(SceneManager::LoadSceneFromString("Odd", R"({"objects": [)" + c.object + "]}")) << c.object;
    // Stops the test if there is no problem to look at, because the next line reads the first one.
    ASSERT_EQ(Resources::LastProblems().size(), 1u) << c.object;
    EXPECT_NE(Resources::LastProblems()[0].message.find(c.message), std::string::npos) << Resources::LastProblems()[0].message;
    // The same object offered as a resource of its own has to be refused as well, not only as part
    // of a scene.
    Resources::Provide("Odd", c.object);
    EXPECT_FALSE(Resources::Load("Odd")) << c.object;
  }
  EXPECT_EQ(log.Count("physics:"), 0);  // nothing reached the physics
}

TEST_F(CollidersTest, ATerrainWithoutAHeightForEverySampleRefusesItsScene) {
  LogCapture log;
  // 3 * 2 asks for 6 heights and gets 4. 100000 * 100000 is 10^10, more than 32 bits hold, so a
  // wrapped product must not slip through. 1 * 4 does match the four heights and is refused
  // nevertheless.
  for (const char* samples : {R"("samplesX": 3, "samplesZ": 2)", R"("samplesX": 100000, "samplesZ": 100000)",
                              R"("samplesX": 1, "samplesZ": 4)"}) {
    std::string scene = std::string(R"({"objects": [{"name": "Flat"}, {"name": "Ground", "components": [{"type": "TerrainCollider", )") +
                        samples + R"(, "heights": [0, 0, 0, 0]}]}]})";
    EXPECT_FALSE(SceneManager::LoadSceneFromString("Terrain", scene)) << samples;
    ASSERT_EQ(Resources::LastProblems().size(), 1u) << samples;
    // "Flat" comes first in the scene so that the faulty object has index 1 and the reported
    // location really has to name it.
    EXPECT_EQ(Resources::LastProblems()[0].location, "/objects/1/components") << samples;
    EXPECT_NE(Resources::LastProblems()[0].message.find("needs as many heights; it has 4"), std::string::npos)
        << Resources::LastProblems()[0].message;
  }
  // The counterpart that must load: 2 * 2 samples with four heights.
  EXPECT_TRUE(SceneManager::LoadSceneFromString(
      "Terrain", R"({"objects": [{"name": "Ground", "components": [{"type": "TerrainCollider", "samplesX": 2, "samplesZ": 2, "heights": [0, 0, 0, 0]}]}]})"));
}

// Heights for every sample, but a ground the physics cannot hold: the scene is refused, not
// loaded without its ground (the physics would only log it).
TEST_F(CollidersTest, ATerrainThePhysicsCannotHoldRefusesItsScene) {
  LogCapture log;
  // The 2 * 2 samples have their four heights, so the refusal can only come from the cell sizes:
  // one zero, one negative with the other left at its default, and both zero.
  for (const char* odd : {R"("cellSizeX": 3, "cellSizeZ": 0)", R"("cellSizeX": -1)", R"("cellSizeX": 0, "cellSizeZ": 0)"}) {
    std::string scene = std::string(R"({"objects": [{"name": "Ground", "components": [{"type": "TerrainCollider", "samplesX": 2, "samplesZ": 2, )") +
                        odd + R"(, "heights": [0, 0, 0, 0]}]}]})";
    EXPECT_FALSE(SceneManager::LoadSceneFromString("Terrain", scene)) << odd;
    ASSERT_EQ(Resources::LastProblems().size(), 1u) << odd;
    EXPECT_NE(Resources::LastProblems()[0].message.find("cannot be part of the ground: cell size"), std::string::npos)
        << Resources::LastProblems()[0].message;
  }
  EXPECT_EQ(log.Count("physics:"), 0);
}

}  // namespace
