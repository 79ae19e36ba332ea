// What the player sees while placing towers: the hover marker, the build-cell marker in green or
// red, and the selected tower's range as a circle or a cone of its world size.
#include <gtest/gtest.h>

#include "tests/common/build_world.h"
#include "platform/input.h"
#include "platform/render.h"

namespace orvtest {
namespace {

class IndicatorControlTest : public BuildWorld {
 protected:
  void SetUp() override {
    BuildWorld::SetUp();
    // These two names are the ones Tower() can load; Cannon stands for a tower with a range and
    // Farm for one without.
    ProvideTowers({{"Cannon", TowerJson("Cannon", 0, 0, {10})}, {"Farm", TowerJson("Farm", 1, 3, {10})}});
    // The build-cell marker is coloured through its first child.
    Resources::Provide("Marks/Cell", R"({"name":"Cell","children":[{"name":"Quad","components":[{"type":"MeshRenderer"}]}]})");
    Resources::Provide("Marks/Cursor", R"({"name":"Cursor","components":[{"type":"MeshRenderer"}]})");
    Resources::Provide("Marks/Range", R"({"name":"Range","components":[{"type":"MeshRenderer"}]})");
    Resources::Provide("Marks/Cone", R"({"name":"Cone","components":[{"type":"MeshRenderer"}]})");
    MakeCamera();
    // The cell size of 1.5 set here is what the marker scale and the snapped positions are checked
    // against.
    bm = MakeManagers(1.5f);
    platform = MakePlatform({0, 0, 0}, {6, 1, 6}, 0);
    bm->Init();
    ic = SceneObject::Create("Indicators").AddComponent<IndicatorControl>();
    // The prefabs must be in place before Init, which makes the hidden working copies from them.
    ic->indicatorSelected = Resources::Load("Marks/Cell");
    ic->indicatorCursor = Resources::Load("Marks/Cursor");
    ic->rangeIndicator = Resources::Load("Marks/Range");
    ic->rangeIndicatorCone = Resources::Load("Marks/Cone");
    ic->Init();
    // The pointer starts in a corner of the screen, off the platform.
    backend.script().At(static_cast<int>(backend.framesRun())).MouseMove({0, 0});
    // One frame lets the corner position take effect, so no test starts with a hover marker
    // showing.
    Frames(1);
  }
  // Spawns a tower from the prefabs given in SetUp and initialises it before it is returned, so it
  // can be selected straight away.
  UnitTower* Tower(const std::string& name, Vec3 at) {
    UnitTower* t = Instantiate(Resources::Load<UnitTower>("Towers/" + name), at, Quat::Identity());
    t->InitTower(1);
    return t;
  }
  // Reads the colour off the first child's material, where the controller writes it, not off the
  // marker's root object.
  Color CellColour() { return ic->indicatorSelectedRenderer.GetComponent<MeshRenderer>()->material.color; }
  Vec3 Cell(float x, float z) { return {x, 0.5f, z}; }

  BuildManager* bm = nullptr;
  PlatformTD* platform = nullptr;
  IndicatorControl* ic = nullptr;
};

TEST_F(IndicatorControlTest, InitMakesHiddenCopiesUnderItsObjectWithCellSizedMarkers) {
  EXPECT_EQ(IndicatorControl::instance.get(), ic);
  for (SceneObject o : {ic->indicatorSelectedObj, ic->indicatorCursorObj, ic->rangeIndicatorObj, ic->rangeIndicatorConeObj}) {
    ASSERT_TRUE(o);
    EXPECT_EQ(o.parent(), ic->gameObject());
    EXPECT_FALSE(o.activeSelf());
  }
  EXPECT_EQ(ic->indicatorSelectedObj.name(), "TileIndicator_Selected");
  EXPECT_EQ(ic->indicatorCursorObj.name(), "TileIndicator_Cursor");
  EXPECT_EQ(ic->indicatorSelectedObj.localScale(), Vec3(1.5f, 1.5f, 1.5f));
  EXPECT_EQ(ic->indicatorCursorObj.localScale(), Vec3(1.5f, 1.5f, 1.5f));
  // The circle keeps scale 1 here because its size depends on a tower and is worked out on
  // selection, not from the cell size.
  EXPECT_EQ(ic->rangeIndicatorObj.localScale(), Vec3(1, 1, 1));
  EXPECT_EQ(ic->indicatorSelectedRenderer, ic->indicatorSelectedObj.GetChild(0));
}

TEST_F(IndicatorControlTest, HoverMarkerFollowsThePointerExceptInFirstPersonAndWhileDragging) {
  Vec3 over = Screen(Cell(0.2f, 0.2f)), off = Screen(Cell(40, 0));
  int now = static_cast<int>(backend.framesRun());
  // Script times are absolute frame numbers, hence the count of frames already run. The move off
  // the platform comes two frames after the first, so the Frames(2) below is needed to reach it.
  backend.script().At(now).MouseMove({over.x, over.y}).Then(2).MouseMove({off.x, off.y});
  Frames(1);
  ASSERT_TRUE(ic->indicatorCursorObj.activeSelf());
  // With 1.5 unit cells the point 0.2 falls in the cell from 0 to 1.5, whose centre is 0.75.
  EXPECT_NEAR(ic->indicatorCursorObj.position().x, 0.75f, 1e-4f);  // snapped to the cell centre
  EXPECT_NEAR(ic->indicatorCursorObj.position().z, 0.75f, 1e-4f);
  Frames(2);
  EXPECT_FALSE(ic->indicatorCursorObj.activeSelf());  // off the platform

  Orvan::OnFPSMode(true);
  backend.script().At(static_cast<int>(backend.framesRun())).MouseMove({over.x, over.y});
  Frames(2);
  EXPECT_FALSE(ic->indicatorCursorObj.activeSelf());
  Orvan::OnFPSMode(false);
  // The pointer has not moved since first person began, so the marker returns from the pointer's
  // position alone, without a new move event.
  Frames(1);
  EXPECT_TRUE(ic->indicatorCursorObj.activeSelf());

  // The marker is still showing from the step above; clearing it first means the next check tests
  // whether SetIndicatorCursor is ignored during the drag phase.
  IndicatorControl::ClearIndicatorCursor();
  IndicatorControl::SetDragNDropPhase(true);
  IndicatorControl::SetIndicatorCursor({1, 0, 1}, Quat::Identity());
  EXPECT_FALSE(ic->indicatorCursorObj.activeSelf());
  IndicatorControl::SetDragNDropPhase(false);
  IndicatorControl::SetIndicatorCursor({1, 0, 1}, Quat::Identity());
  EXPECT_TRUE(ic->indicatorCursorObj.activeSelf());
}

TEST_F(IndicatorControlTest, BuildCellMarkerIsGreenWhereATowerCanGoAndRedElsewhere) {
  BuildInfo info;
  info.position = {0.75f, 0, -0.75f};
  info.platform = platform;
  struct Case {
    _TileStatus status;
    bool shown;
    Color colour;
  } cases[] = {{_TileStatus::Available, true, {0, 1, 0, 1}},
               {_TileStatus::Blocked, true, {1, 0, 0, 1}},
               {_TileStatus::Unavailable, true, {1, 0, 0, 1}},
               {_TileStatus::NotInBuildPhase, true, {1, 0, 0, 1}},
               {_TileStatus::NoPlatform, false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    // Starting each case hidden keeps a marker left by the previous case from passing as shown,
    // and lets NoPlatform prove that it shows nothing.
    IndicatorControl::ClearBuildTileIndicator();
    info.status = c.status;
    IndicatorControl::SetBuildTileIndicator(info);
    EXPECT_EQ(ic->indicatorSelectedObj.activeSelf(), c.shown);
    // With no platform there is no cell, so colour and position have no expected value.
    if (!c.shown) continue;
    EXPECT_EQ(CellColour(), c.colour);
    EXPECT_EQ(ic->indicatorSelectedObj.position(), info.position);
  }
  // A check at a free cell shows it; the drag phase hides it.
  BuildInfo tapped = BuildManager::CheckBuildPoint(Screen(Cell(-0.7f, 0.7f)));
  // CheckBuildPoint moves and shows the marker itself, with no call to SetBuildTileIndicator here.
  // The point -0.7 lies in the cell from -1.5 to 0, so the marker lands on -0.75.
  ASSERT_EQ(tapped.status, _TileStatus::Available);
  EXPECT_TRUE(ic->indicatorSelectedObj.activeSelf());
  EXPECT_NEAR(ic->indicatorSelectedObj.position().x, -0.75f, 1e-4f);
  IndicatorControl::SetDragNDropPhase(true);
  EXPECT_FALSE(ic->indicatorSelectedObj.activeSelf());
}

TEST_F(IndicatorControlTest, RangeIsTwiceTheRangeAcrossInTheWorldWhateverTheTowersScale) {
  struct Case {
    Vec3 scale;
  } cases[] = {{{1, 1, 1}}, {{2, 2, 2}}, {{0.5f, 3, 1.5f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale.x << " " << c.scale.y << " " << c.scale.z);
    UnitTower* t = Tower("Cannon", {1, 0, 2});
    // The scale is set before selection because the circle is sized when the tower is selected. As
    // its child, the circle must cancel this scale: at scale 2 and range r its local width has to
    // be r for a world width of 2r.
    t->gameObject().SetLocalScale(c.scale);
    GameControl::SelectTower(t);
    SceneObject circle = ic->rangeIndicatorObj;
    ASSERT_TRUE(circle.activeInHierarchy());
    EXPECT_EQ(circle.parent(), t->gameObject());
    EXPECT_EQ(circle.position(), t->gameObject().position());
    Vec3 world = circle.lossyScale();
    // The last case is uneven, so each axis needs its own correction: x is divided by 0.5, y by 3
    // and z by 1.5.
    EXPECT_NEAR(world.x, 2 * t->GetRange(), 1e-4f);
    EXPECT_NEAR(world.y, 1, 1e-4f);
    EXPECT_NEAR(world.z, 2 * t->GetRange(), 1e-4f);
    EXPECT_FALSE(ic->rangeIndicatorConeObj.activeSelf());
    EXPECT_EQ(ic->currentTower.get(), t);
    EXPECT_TRUE(ic->indicatorSelectedObj.activeSelf());  // the tower's cell, in green
    EXPECT_EQ(CellColour(), (Color{0, 1, 0, 1}));
    // Clearing takes the circle back from under the tower before that tower is destroyed, so the
    // next case can use it again.
    GameControl::ClearSelectedTower();
    Destroy(t->gameObject());
    Frames(1);
  }
}

TEST_F(IndicatorControlTest, DirectionalTowerShowsTheConeTurnedToItsScanAngle) {
  UnitTower* t = Tower("Cannon", {0, 0, 0});
  t->directionalTargeting = true;
  t->dirScanAngle = 30;
  GameControl::SelectTower(t);
  SceneObject cone = ic->rangeIndicatorConeObj;
  ASSERT_TRUE(cone.activeSelf());
  EXPECT_FALSE(ic->rangeIndicatorObj.activeSelf());
  EXPECT_LT(Quat::Angle(cone.localRotation(), Quat::AngleAxis(30, Vec3::Up())), 0.01f);
  // The cone follows a new angle while the tower stays selected, with neither a reselection nor a
  // frame in between. The angle replaces the old one: the result is -45, not 30 - 45 = -15.
  t->ChangeScanAngle(-45);
  EXPECT_LT(Quat::Angle(cone.localRotation(), Quat::AngleAxis(-45, Vec3::Up())), 0.01f);
}

TEST_F(IndicatorControlTest, ClearingPutsTheShapesBackAndOnlyTheSelectedTowerClearsOnRemoval) {
  UnitTower* a = Tower("Cannon", {0, 0, 0});
  UnitTower* b = Tower("Cannon", {3, 0, 0});
  GameControl::SelectTower(a);
  // Tower b is not the selected one, so its removal must leave the range of a on screen.
  IndicatorControl::TowerRemoved(b);
  EXPECT_TRUE(ic->rangeIndicatorObj.activeSelf());
  IndicatorControl::TowerRemoved(a);
  EXPECT_FALSE(ic->rangeIndicatorObj.activeSelf());
  EXPECT_FALSE(ic->indicatorSelectedObj.activeSelf());
  EXPECT_EQ(ic->rangeIndicatorObj.parent(), ic->gameObject());
  EXPECT_FALSE(ic->currentTower);

  // Resource and block towers have no range to show.
  GameControl::SelectTower(a);
  // Selecting a tower without range also has to drop the previous one; otherwise the circle would
  // stay around a.
  GameControl::SelectTower(Tower("Farm", {-3, 0, 0}));
  EXPECT_FALSE(ic->rangeIndicatorObj.activeSelf());
  EXPECT_FALSE(ic->currentTower);
  GameControl::SelectTower(a);
  GameControl::ClearSelectedTower();
  EXPECT_FALSE(ic->rangeIndicatorObj.activeSelf());
  EXPECT_EQ(ic->rangeIndicatorObj.parent(), ic->gameObject());
}

}  // namespace
}  // namespace orvtest
