// The shipped levels show the player what the placement code and the paths know: the cell under
// the pointer, the chosen cell, the selected tower's range and the trail along every path.
#include <gtest/gtest.h>

#include "core/game_control.h"
#include "paths/build_manager.h"
#include "paths/indicator_control.h"
#include "paths/path_indicator.h"
#include "paths/platform_td.h"
#include "platform/camera.h"
#include "platform/render.h"
#include "tests/common/level.h"
#include "units/unit_tower.h"

using namespace orvan;

namespace {

class DemoLevelsTest : public orvtest::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    Resources::Clear();  // the real catalogues and templates
    Resources::SetAssetRoot(ORVAN_ASSET_DIR);
  }
  void TearDown() override {
    LevelTest::TearDown();
    Resources::SetAssetRoot(std::string(ORVAN_TEST_DATA) + "/no_assets");
  }
};

TEST_F(DemoLevelsTest, EveryLevelHasItsIndicatorsAndATrailAlongEveryPath) {
  int ranges = 0;
  for (const char* level : {"Orvan_Demo_FixedPath", "Orvan_Demo_Maze", "Orvan_Demo_Maze_Loop", "Orvan_Demo_Maze_Terrain"}) {
    SCOPED_TRACE(level);
    ResetAll();
    Resources::Clear();
    Resources::SetAssetRoot(ORVAN_ASSET_DIR);
    plat::LogCapture cap;
    ASSERT_TRUE(SceneManager::LoadSceneNow(level));
    Frames(1);
    EXPECT_EQ(cap.Count(plat::LogLevel::Warning), 0);

    IndicatorControl* ic = IndicatorControl::instance.get();
    ASSERT_NE(ic, nullptr);
    for (SceneObject o : {ic->indicatorSelectedObj, ic->indicatorCursorObj, ic->rangeIndicatorObj, ic->rangeIndicatorConeObj})
      EXPECT_TRUE(o);
    ASSERT_TRUE(ic->indicatorSelectedRenderer.GetComponent<MeshRenderer>());

    // The hover marker and the chosen cell on the first platform's centre cell.
    PlatformTD* platform = BuildManager::GetInstance()->buildPlatforms.at(0).get();
    Vec3 s = Camera::main()->WorldToScreenPoint(platform->gameObject().position());
    backend.script().At(static_cast<int>(backend.framesRun())).MouseMove({s.x, s.y});
    Frames(1);
    EXPECT_TRUE(ic->indicatorCursorObj.activeSelf());
    BuildInfo info = BuildManager::CheckBuildPoint({s.x, s.y, 0});
    EXPECT_NE(info.status, _TileStatus::NoPlatform);
    EXPECT_EQ(ic->indicatorSelectedObj.activeSelf(), info.status == _TileStatus::Available);

    // A built tower's range shows when it is selected.
    if (info.status == _TileStatus::Available) {
      ASSERT_EQ(BuildManager::BuildTower(0, &info), "");
      UnitTower* built = nullptr;
      for (UnitTower* t : FindObjectsOfType<UnitTower>())
        if (!t->IsSampleTower()) built = t;
      ASSERT_NE(built, nullptr);
      GameControl::SelectTower(built);
      EXPECT_TRUE(ic->rangeIndicatorObj.activeInHierarchy());
      EXPECT_NEAR(ic->rangeIndicatorObj.lossyScale().x, 2 * built->GetRange(), 1e-3f);
      GameControl::ClearSelectedTower();
      ++ranges;
    }

    // One trail per path, dropping particles once its start delay is over.
    std::vector<PathIndicator*> trails = FindObjectsOfType<PathIndicator>();
    ASSERT_EQ(trails.size(), FindObjectsOfType<PathTD>().size());
    for (PathTD* p : FindObjectsOfType<PathTD>()) {
      int shown = 0;
      for (PathIndicator* t : trails) shown += t->path.get() == p;
      EXPECT_EQ(shown, 1) << p->gameObject().name();
    }
    GameSeconds(3);
    for (PathIndicator* t : trails) {
      ASSERT_TRUE(t->pSystem);
      EXPECT_GT(t->pSystem->emitCount, 0) << t->gameObject().name();
      EXPECT_FLOAT_EQ(t->pSystem->emissionRate, 0);
    }
  }
  EXPECT_GT(ranges, 0);
}

}  // namespace
