// Unit models: a flying creep's model hovers and bobs while models are posed, and a run that
// turns posing off (the simulator, which draws nothing) leaves the model where it was.
#include <gtest/gtest.h>

#include "support/unit_model.h"
#include "tests/common/level.h"
#include "units/unit_creep.h"

using namespace orvan;

namespace {

class UnitModelTest : public orvtest::LevelTest {
 protected:
  void TearDown() override {
    UnitModel::PoseModels(true);
    LevelTest::TearDown();
  }
  UnitModel* FlyingCreepModel() {
    SceneObject o = SceneObject::Create("Bat");
    o.SetActive(false);
    o.AddComponent<UnitCreep>()->flying = true;
    UnitModel* m = o.AddComponent<UnitModel>();
    o.SetActive(true);
    return m;
  }
};

TEST_F(UnitModelTest, AFlyingCreepHoversOnlyWhileModelsArePosed) {
  UnitModel* posed = FlyingCreepModel();
  Frames(3);
  EXPECT_GT(posed->lift, 1.0f);

  UnitModel::PoseModels(false);
  UnitModel* still = FlyingCreepModel();
  const float before = posed->lift;
  Frames(3);
  EXPECT_EQ(still->lift, 0.0f);
  EXPECT_EQ(posed->lift, before);

  UnitModel::PoseModels(true);
  Frames(1);
  EXPECT_GT(still->lift, 1.0f);
}

}  // namespace
