// Hub helpers: touch reading by finger id, catalogue look-ups, databases loaded once.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/orvan.h"
#include "tests/common/level.h"
#include "tests/units/unit_fixture.h"
#include "units/unit_tower.h"

using namespace orvan;

namespace {

class HubTest : public orvtest::LevelTest {};

TEST_F(HubTest, TouchHelpersFollowScriptedFingers) {
  backend.script().At(0).TouchDown({100, 200}, 3).Then(1).TouchMove({110, 210}, 3).Then(1).TouchUp({110, 210}, 3);
  backend.Frame();
  EXPECT_TRUE(Orvan::IsTouchStarting(3));
  EXPECT_FALSE(Orvan::IsTouchStarting(0));
  EXPECT_EQ(Orvan::GetTouchPosition(3), (Vec3{100, 200, 0}));
  backend.Frame();
  EXPECT_FALSE(Orvan::IsTouchStarting(3));
  EXPECT_FALSE(Orvan::IsTouchEnding(3));
  backend.Frame();
  EXPECT_TRUE(Orvan::IsTouchEnding(3));
  backend.Frame();
  EXPECT_EQ(Orvan::GetTouchPosition(3), (Vec3{0, -50, 0}));
  EXPECT_FALSE(Orvan::IsTouchEnding(3));
}

TEST_F(HubTest, DatabasesLoadOnceAndLookUpsTakeTheFirstMatch) {
  Resources::Provide("T/A", R"({"name": "A", "components": [{"type": "UnitTower"}]})");
  Resources::Provide("T/B", R"({"name": "B", "components": [{"type": "UnitTower"}]})");
  Resources::Provide("DB_Orvan/TowerDB", R"({"name": "TowerDB", "components": [{"type": "TowerDB", "towerList": ["T/A", "T/B"]}]})");
  Resources::Load<UnitTower>("T/A")->catalogID = 7;
  Resources::Load<UnitTower>("T/B")->catalogID = 7;
  Orvan::InitDB();
  ASSERT_EQ(Orvan::towerDBList.size(), 2u);
  EXPECT_EQ(Orvan::GetDBTower(7), Resources::Load<UnitTower>("T/A"));
  EXPECT_EQ(Orvan::GetDBTower(8), nullptr);
  auto copy = Orvan::GetTowerDBList();
  copy.clear();
  EXPECT_EQ(Orvan::towerDBList.size(), 2u);
  Resources::Provide("DB_Orvan/TowerDB", R"({"name": "TowerDB", "components": [{"type": "TowerDB"}]})");
  Orvan::InitDB();  // a second call keeps the lists
  EXPECT_EQ(Orvan::towerDBList.size(), 2u);
}

class UnitInRangeTest : public orvtest::UnitTest {};

TEST_F(UnitInRangeTest, RangeIsMeasuredToTheUnitsPositionsWithTheBoundsAsTheyAre) {
  const LayerSet creeps = LayerSet::Of(Orvan::GetLayerCreep());
  Unit* atRange = Creep({5, 0, 0});
  Unit* atMin = Creep({0, 0, 2});
  Unit* atCentre = Creep({0, 0, 0});
  // Never found: a unit whose collider reaches into range while its position lies outside, a
  // destroyed unit whose collider is still there, and a unit on a layer outside the mask.
  MakeUnit<Unit>({0, 0, -5.3f}, Orvan::GetLayerCreep(), {}, 0.5f);
  Creep({-3, 0, 0})->destroyed = true;
  Shooter({3, 0, 0});
  struct Case {
    float range, minRange;
    std::vector<Unit*> found;
  } cases[] = {
      {5, 0, {atRange, atMin, atCentre}},
      {5, 2, {atRange}},  // exactly the minimum range is too near
      {2, 0, {atMin, atCentre}},
      {4.99f, 0, {atMin, atCentre}},
      {2, 2, {}},
      {0, 0, {atCentre}},
  };
  std::vector<Unit*> out;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "range " << c.range << " min " << c.minRange);
    Orvan::GetUnitInRange({0, 0, 0}, c.range, c.minRange, creeps, out);
    std::vector<Unit*> want = c.found, got = out;
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
  }
}

}  // namespace
