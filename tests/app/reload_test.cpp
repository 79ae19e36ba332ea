// A shipped level can be played, thrown away and played again in one process.
#include <gtest/gtest.h>

#include "core/game_control.h"
#include "tests/common/level.h"
#include "waves/spawn_manager.h"

using namespace orvan;

namespace {

class ReloadTest : public orvtest::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    Resources::Clear();  // drop the fixture's empty catalogues: this test plays the real ones
    Resources::SetAssetRoot(ORVAN_ASSET_DIR);
  }
  void TearDown() override {
    LevelTest::TearDown();
    Resources::SetAssetRoot(std::string(ORVAN_TEST_DATA) + "/no_assets");
  }
};

TEST_F(ReloadTest, ResetBetweenLevelsLeavesNothingDangling) {
  for (const char* level : {"Orvan_Demo_Maze", "Orvan_Demo_Maze_Terrain", "Orvan_Demo_Maze"}) {
    ASSERT_TRUE(SceneManager::LoadSceneNow(level)) << level;
    Frames(5);
    SpawnManager::Spawn();
    Frames(600);
    EXPECT_TRUE(GameControl::instance) << level;
    ResetAll();
    Resources::Clear();
    Resources::SetAssetRoot(ORVAN_ASSET_DIR);
  }
}

TEST_F(ReloadTest, RestartingALevelInPlayRebuildsIt) {
  ASSERT_TRUE(SceneManager::LoadSceneNow("Orvan_Demo_FixedPath"));
  Frames(5);
  SpawnManager::Spawn();
  Frames(300);
  GameControl::RestartScene();
  Frames(5);
  ASSERT_TRUE(GameControl::instance);
  EXPECT_FALSE(GameControl::IsGameStarted());
  SpawnManager::Spawn();
  Frames(300);
  EXPECT_TRUE(GameControl::IsGameStarted());
}

}  // namespace
