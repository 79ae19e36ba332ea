// The ring layout of the build buttons around a build point.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/ui_build_button.h"

using namespace orvan;

TEST(PieMenu, OneTwoAndFiveButtonsAroundTheBuildPoint) {
  const Vec3 c{400, 300, 0};
  auto one = UIBuildButton::GetPieMenuPos(1, c, 120, 50);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], (Vec3{400, 350, 0}));
  auto two = UIBuildButton::GetPieMenuPos(2, c, 120, 50);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], (Vec3{450, 310, 0}));
  EXPECT_EQ(two[1], (Vec3{350, 310, 0}));
  // Five on a circle of radius 87.5, from 60 degrees past straight down to 300, leaving a gap below.
  auto five = UIBuildButton::GetPieMenuPos(5, c, 120, 50);
  ASSERT_EQ(five.size(), 5u);
  const float angles[] = {60, 120, 180, 240, 300};
  for (size_t i = 0; i < 5; ++i) {
    const float th = angles[i] * kPi / 180;
    EXPECT_NEAR(five[i].x, 400 + 87.5f * std::sin(th), 1e-3f) << i;
    EXPECT_NEAR(five[i].y, 300 - 87.5f * std::cos(th), 1e-3f) << i;
  }
  EXPECT_TRUE(UIBuildButton::GetPieMenuPos(0, c, 120, 50).empty());
}
