// The README's "Adding a component" tutorial, compiled as written and played: if the tutorial
// stops compiling or stops doing what it says, this is the first test to fail.
#include <gtest/gtest.h>

#include "tests/common/world.h"
#include "core/common.h"
#include "readme_tutorial.inc"

namespace orvtest {
namespace {

using namespace plat;

class ReadmeTutorial : public WorldTest {};

TEST_F(ReadmeTutorial, HoverAndBlinkerWorkFromData) {
  ASSERT_TRUE(SceneManager::LoadSceneFromString("Tutorial", R"({"objects": [
    {"name": "Gem", "position": [0, 1, 0], "components": [
      {"type": "Hover", "height": 2, "period": 4},
      {"type": "MeshRenderer"},
      {"type": "Blinker", "times": 2, "interval": 0.5}]}]})"));
  SceneObject gem = FindObject("Gem");
  ASSERT_TRUE(gem);
  auto* hover = gem.GetComponent<orvan::Hover>();
  ASSERT_NE(hover, nullptr);
  EXPECT_EQ(hover->height, 2);  // the data file's value, not the default

  // A quarter period in: at the top of the bob. The blinker has hidden and shown the mesh once.
  float highest = -1e9f;
  auto* mesh0 = gem.GetComponent<MeshRenderer>();
  int shownChanges = 0;
  bool was = mesh0->visible;
  for (int i = 0; i < 60; ++i) {
    Engine::Frame(1.0f / 60.0f);
    highest = std::max(highest, gem.position().y);
    if (mesh0->visible != was) ++shownChanges;
    was = mesh0->visible;
  }
  EXPECT_NEAR(highest, 1 + 2, 0.01f);
  EXPECT_EQ(shownChanges, 2);

  // The blinker hides and shows the mesh twice, then its routine ends with the mesh shown.
  auto* mesh = gem.GetComponent<MeshRenderer>();
  int toggles = 0;
  bool last = mesh->visible;
  for (int i = 0; i < 180; ++i) {
    Engine::Frame(1.0f / 60.0f);
    if (mesh->visible != last) ++toggles;
    last = mesh->visible;
  }
  EXPECT_EQ(toggles, 2);  // two more after the two of the first second
  EXPECT_TRUE(mesh->visible);
  EXPECT_EQ(Engine::WaitingRoutineCount(), 0u);
}

}  // namespace
}  // namespace orvtest
