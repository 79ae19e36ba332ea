// Hub helpers: touch reading by finger id, catalogue look-ups, databases loaded once.
#include <gtest/gtest.h>

#include "core/orvan.h"
#include "tests/common/level.h"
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

}  // namespace
