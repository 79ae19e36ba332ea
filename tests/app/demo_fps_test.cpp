// The shipped first-person content: every demo level has a controller with the catalogue's
// weapons (a fast projectile, a beam and an area blast), its turrets can be taken over and
// fired from, and the towers marked for it refuse.
#include <gtest/gtest.h>

#include <set>

#include "core/orvan.h"
#include "firstperson/fps_control.h"
#include "firstperson/fps_weapon.h"
#include "tests/common/level.h"
#include "units/shoot_object.h"
#include "units/unit_tower.h"

using namespace orvan;

namespace {

// Points the static Resources at the shipped assets for each test and back to the test data's
// no_assets folder afterwards. The root outlives the fixture, so leaving it changed would let
// later tests in the same process load the real catalogues.
class DemoFPSTest : public orvtest::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    Resources::Clear();  // the real catalogues
    Resources::SetAssetRoot(ORVAN_ASSET_DIR);
  }
  void TearDown() override {
    LevelTest::TearDown();
    Resources::SetAssetRoot(std::string(ORVAN_TEST_DATA) + "/no_assets");
  }
  // Creates the tower straight from its catalogue entry, without BuildManager. The instance ID is
  // derived from the catalogue ID, for example 100 for entry 0, so towers from different entries
  // never share one, but placing the same entry twice repeats it.
  UnitTower* Place(int catalogID, Vec3 at) {
    UnitTower* t = Instantiate(Orvan::GetDBTower(catalogID), at, Quat::Identity());
    t->InitTower(100 + catalogID);
    return t;
  }
};

TEST_F(DemoFPSTest, CatalogueWeaponsCoverTheThreeShotKinds) {
  Orvan::InitDB();
  using T = ShootObject::_ShootObjectType;
  std::set<T> kinds;
  bool areaBlast = false;
  for (const Ref<FPSWeapon>& w : Orvan::GetFpsWeaponDBList()) {
    ASSERT_TRUE(w);
    // Only the first stats level is inspected. The null check must be fatal because the following
    // lines dereference the shoot object.
    ShootObject* so = w->stats[0].shootObject.get();
    ASSERT_NE(so, nullptr) << w->weaponName;
    kinds.insert(so->type);
    areaBlast = areaBlast || (so->type == T::FPSEffect && w->GetAOERange() > 0);
    EXPECT_GT(w->GetClipSize(), 0) << w->weaponName;
    EXPECT_GT(w->GetShootPointCount(), 0) << w->weaponName;
  }
  // Set equality fails on a missing kind and also on an extra one.
  EXPECT_EQ(kinds, (std::set<T>{T::FPSProjectile, T::FPSBeam, T::FPSEffect}));
  EXPECT_TRUE(areaBlast);
  bool someRefuse = false;
  for (const Ref<UnitTower>& t : Orvan::GetTowerDBList()) someRefuse = someRefuse || t->disableFPS;
  EXPECT_TRUE(someRefuse);
}

TEST_F(DemoFPSTest, EveryDemoLevelLetsThePlayerTakeOverATurret) {
  for (const char* level : {"Orvan_Demo_FixedPath", "Orvan_Demo_Maze", "Orvan_Demo_Maze_Loop", "Orvan_Demo_Maze_Terrain"}) {
    SCOPED_TRACE(level);
    ResetAll();
    Resources::Clear();
    Resources::SetAssetRoot(ORVAN_ASSET_DIR);
    ASSERT_TRUE(SceneManager::LoadSceneNow(level));
    Frames(2);
    ASSERT_TRUE(FPSControl::ActiveInScene());
    std::vector<int> ids;
    for (const Ref<FPSWeapon>& w : FPSControl::instance->weaponList) ids.push_back(w->catalogID);
    // Comparing vectors fixes the order of the weapons as well as which ones are present.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2}));  // the perk-only weapon stays out

    // Kept before any takeover, so the checks below can tell that the main camera changed and that
    // the very same one came back.
    Camera* overview = Camera::main();
    std::vector<std::string> messages;
    Subscription sub = Orvan::onGameMessageE.Subscribe([&](const std::string& m) { messages.push_back(m); });
    int shots = 0;
    Subscription counting = Orvan::onFPSShootE.Subscribe([&] { ++shots; });
    UnitTower* wall = nullptr;
    // Every refusing tower is placed at the same spot and the last one is used.
    for (const Ref<UnitTower>& t : Orvan::GetTowerDBList())
      if (t->disableFPS) wall = Place(t->catalogID, {40, 0, 40});
    ASSERT_NE(wall, nullptr);
    FPSControl::Show(wall);
    EXPECT_FALSE(FPSControl::IsInFPSMode());
    EXPECT_EQ(messages.size(), 1u);

    FPSControl::Show(Place(0, {30, 0, 30}));
    GameSeconds(1.1f);
    EXPECT_TRUE(FPSControl::EnableInput());
    EXPECT_NE(Camera::main(), overview);
    // Script times are absolute frame numbers, so the frames already run are the base. Space goes
    // down once and is held for 30 frames, and the three or more shots expected show that holding
    // the key keeps firing.
    backend.script().At(static_cast<int>(backend.framesRun())).KeyDown(Key::Space).Then(30).KeyUp(Key::Space);
    GameSeconds(1);
    EXPECT_GE(shots, 3);
    backend.script().At(static_cast<int>(backend.framesRun())).Press(Key::Escape);
    GameSeconds(1.2f);
    EXPECT_EQ(Camera::main(), overview);
  }
}

}  // namespace
