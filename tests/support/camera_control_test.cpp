// Overview camera: bounds under any input, the pause and fast-forward step, wheel and pinch
// zoom limits, edge panning speeds, mouse turn limits, the blur fade in real time, a view drag
// clearing the selection, and standing still in first-person mode.
#include <gtest/gtest.h>

#include "core/orvan.h"
#include "support/camera_control.h"
#include "support/tower_selection.h"
#include "tests/common/level.h"

using namespace orvan;

namespace {

// Feeds scripted input to a CameraControl on a rig with a child camera, then reads the result from
// the transforms: panning and turning move the rig, zooming moves the camera along its local z.
// Scripts are addressed by absolute frame number, so one added after frames have run starts at
// framesRun(). Most tests run one frame first, because the control adjusts its limits and takes
// its starting zoom then.
class CameraControlTest : public orvtest::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    rig = SceneObject::Create("Rig");
    rig.SetRotation(Quat::Euler({50, 0, 0}));
    cam = SceneObject::Create("Main Camera", rig);
    cam.SetTag("MainCamera");
    camera = cam.AddComponent<Camera>();
    // Zoom is a negative local z: this stand 20 behind the rig becomes a currentZoom of -20 on the
    // first frame.
    cam.SetLocalPosition({0, 0, -20});
    cc = rig.AddComponent<CameraControl>();
  }
  void TearDown() override {
    // The screen size is global and would outlast the portrait test, even one stopped halfway by a
    // failed ASSERT.
    plat::Screen::SetSize(1280, 720);
    LevelTest::TearDown();
  }
  void Frames(int n) { backend.Frames(n); }
  SceneObject rig, cam;
  Camera* camera = nullptr;
  CameraControl* cc = nullptr;
  plat::HeadlessBackend backend;
};

TEST_F(CameraControlTest, NoInputEverTakesTheRigOutOfItsBoundsOrTheZoomOutOfItsRange) {
  // Lets the hovering at the screen corners push the rig too.
  cc->enableMousePanning = true;
  auto& s = backend.script();
  // Keys held for a long time, long flicks, wheel spins, edge hovering and turning.
  s.At(0).Press(Key::D, 600).Press(Key::W, 400);
  s.At(10).Drag({100, 100}, {1200, 700}, 20).Then(30).Drag({1200, 100}, {0, 700}, 5);
  // Forty wheel spins in alternating directions drive the zoom against both limits in turn.
  for (int i = 0; i < 40; ++i) s.At(100 + i).Scroll(i % 2 ? 30.0f : -30.0f);
  s.At(200).MouseMove({0, 0}).Then(100).MouseMove({1280, 720});
  s.At(350).MouseDrag({600, 300}, {100, 700}, 30, 1);
  float reached = -1e9f;
  // Checking every seven frames catches a limit crossed for a moment, which a single check at the
  // end would miss.
  for (int f = 0; f < 700; f += 7) {
    Frames(7);
    Vec3 p = rig.position();
    reached = std::max(reached, p.x);
    ASSERT_GE(p.x, cc->minPosX);
    ASSERT_LE(p.x, cc->maxPosX);
    ASSERT_GE(p.z, cc->minPosZ);
    ASSERT_LE(p.z, cc->maxPosZ);
    // Zoom is negative, so the limits swap: the largest distance gives the lowest value.
    ASSERT_GE(cc->currentZoom, -cc->maxZoomDistance);
    ASSERT_LE(cc->currentZoom, -cc->minZoomDistance);
    float pitch = rig.eulerAngles().x;
    ASSERT_GE(pitch, cc->minRotateAngle - 0.01f);
    ASSERT_LE(pitch, cc->maxRotateAngle + 0.01f);
  }
  // Without this, a rig that ignored all input would pass every bounds check.
  EXPECT_GT(reached, 5) << "the input did move the rig";
}

TEST_F(CameraControlTest, LevelLimitsAreTightenedOnTheFirstFrame) {
  // Each value lies outside what the control accepts and is pulled to the nearest accepted one:
  // 0.2 to 1, 120 to 89, 2 to 10. They must be set before the first frame, when this happens.
  cc->minZoomDistance = 0.2f;
  cc->maxRotateAngle = 120;
  cc->minRotateAngle = 2;
  Frames(1);
  EXPECT_EQ(cc->minZoomDistance, 1);
  EXPECT_EQ(cc->maxRotateAngle, 89);
  EXPECT_EQ(cc->minRotateAngle, 10);
  EXPECT_FLOAT_EQ(cc->currentZoom, -20);
}

TEST_F(CameraControlTest, TouchPanMovesWhilePausedAndAtTheSameRealSpeedWhenFast) {
  auto panDistance = [&](float timeScale) {
    rig.SetPosition({0, 0, 0});
    // Clears the glide and the remembered touch left by the previous run, so the three distances
    // can be compared.
    cc->moveMagnitude = 0;
    cc->lastTouchPos = {9999, 9999, 9999};
    Time::SetTimeScale(timeScale);
    backend.script() = {};
    backend.script().At(static_cast<int>(backend.framesRun())).Drag({600, 300}, {640, 300}, 8);
    // The drag takes 8 frames; the rest let the glide that follows it play out.
    Frames(40);
    return rig.position().x;
  };
  Frames(1);
  float normal = panDistance(1);
  float paused = panDistance(0);
  float fast = panDistance(2);
  EXPECT_LT(normal, -0.2f) << "dragging right moves the view left";
  // Paused, each frame steps 0.015 s instead of 1/60 s.
  EXPECT_NEAR(paused / normal, 0.015f * 60, 0.1f);
  EXPECT_NEAR(fast, normal, 0.05f * std::fabs(normal));
}

TEST_F(CameraControlTest, AFastDragOfTheViewClearsTheSelection) {
  Frames(1);
  TowerSelection::SelectTile({1, 0, 1});
  // 1000 pixels in three frames, fast enough to count as moving the view rather than as a tap on a
  // tile.
  backend.script().At(static_cast<int>(backend.framesRun())).Drag({100, 300}, {1100, 300}, 3);
  Frames(5);
  EXPECT_FALSE(TowerSelection::hasSelectedTile());
}

TEST_F(CameraControlTest, WheelZoomStopsAtTheLimitsAndPinchAlongTheFingersZooms) {
  Frames(1);
  backend.script().At(static_cast<int>(backend.framesRun())).Scroll(200);
  Frames(2);
  // currentZoom is the target and is clamped at once; the camera itself glides there, hence the
  // 240 frames before its position is checked.
  EXPECT_FLOAT_EQ(cc->currentZoom, -cc->minZoomDistance);
  Frames(240);
  EXPECT_NEAR(cam.localPosition().z, -cc->minZoomDistance, 0.05f);

  // Fingers moving apart along their line: zoom speed set; moving sideways: left to decay.
  int f = static_cast<int>(backend.framesRun());
  backend.script().At(f).TouchDown({500, 300}, 0).TouchDown({700, 300}, 1);
  backend.script().At(f + 1).TouchMove({480, 300}, 0).TouchMove({720, 300}, 1);
  Frames(2);
  float spread = cc->touchZoomSpeed;
  EXPECT_GT(spread, 0);
  // The finger distance still grows, from 240 to about 253 pixels, but the movement is across the
  // line between them, so it must not count as a pinch.
  backend.script().At(f + 2).TouchMove({480, 340}, 0).TouchMove({720, 260}, 1);
  Frames(1);
  EXPECT_LT(cc->touchZoomSpeed, spread) << "a sideways move only decays the speed";
}

// A phone held upright: the camera starts farther back by the camera's pull-back, the far limit
// is the wide screen's times that, and the wheel still reaches the wide screen's nearest stand.
TEST_F(CameraControlTest, APortraitScreenStandsFartherBackButZoomsAsNear) {
  camera->fieldOfView = 60;
  plat::Screen::SetSize(360, 640);
  const float pull = camera->PullBackAt(camera->aspect());
  // With a factor near 1 the checks below could not tell a portrait stand from a wide one.
  ASSERT_GT(pull, 1.2f);
  Frames(1);
  EXPECT_FLOAT_EQ(cam.localPosition().z, -20 * pull) << "from the first frame, without gliding out";
  int f = static_cast<int>(backend.framesRun());
  backend.script().At(f).Scroll(-200);
  Frames(400);
  // Only the far limit is multiplied by the pull-back; the near limit checked further down is not.
  EXPECT_NEAR(cam.localPosition().z, -cc->maxZoomDistance * pull, 0.05f);
  backend.script().At(f + 401).Scroll(200);
  Frames(400);
  EXPECT_NEAR(cam.localPosition().z, -cc->minZoomDistance, 0.05f);
  plat::Screen::SetSize(1280, 720);
  Frames(400);
  EXPECT_NEAR(cam.localPosition().z, -cc->minZoomDistance, 0.05f) << "turned back: the wide screen's nearest";
}

TEST_F(CameraControlTest, TheScreenEdgePansThreeTimesFasterOutsideThanInsideTheZone) {
  cc->enableMousePanning = true;
  cc->enableKeyPanning = false;
  // Widened so that clamping cannot cut short the faster pan and spoil the ratio.
  cc->minPosX = -1000;
  cc->maxPosX = 1000;
  Frames(1);
  auto moved = [&](float x) {
    rig.SetPosition({0, 0, 0});
    backend.script() = {};
    // 360 is half the screen height, which keeps the top and bottom edges out of it.
    backend.script().At(static_cast<int>(backend.framesRun())).MouseMove({x, 360});
    Frames(30);
    return rig.position().x;
  };
  // x = 5 lies inside the edge zone and x = 0 on the border itself. The middle, 640, must not pan
  // at all.
  float inZone = moved(5), atEdge = moved(0);
  EXPECT_LT(inZone, 0);
  EXPECT_NEAR(atEdge / inZone, 3, 0.2f);
  EXPECT_EQ(moved(640), 0);
}

TEST_F(CameraControlTest, TheBlurFadesInAQuarterSecondOfRealTimeEvenWhilePaused) {
  Frames(1);
  Time::SetTimeScale(0);
  CameraControl::TurnBlurOn();
  EXPECT_TRUE(camera->blurEnabled);
  // 8 frames are about 0.13 s, roughly halfway to the full size of 2; ten more make 0.3 s, past
  // the quarter second.
  Frames(8);
  EXPECT_GT(camera->blurSize, 0.5f);
  EXPECT_LT(camera->blurSize, 2);
  Frames(10);
  EXPECT_FLOAT_EQ(camera->blurSize, 2);
  CameraControl::TurnBlurOff();
  Frames(20);
  EXPECT_FLOAT_EQ(camera->blurSize, 0);
  // The effect is switched off once its size is back at 0, not when TurnBlurOff is called, so the
  // fade out stays visible.
  EXPECT_FALSE(camera->blurEnabled);
}

TEST_F(CameraControlTest, FirstPersonModeHoldsTheView) {
  Frames(1);
  Orvan::OnFPSMode(true);
  backend.script().At(static_cast<int>(backend.framesRun())).Press(Key::D, 60);
  // Both ways of moving the rig are tried, a held key and a direct call, and neither may take
  // effect or be saved up for later.
  CameraControl::SetPosition({3, 0, 3});
  Frames(60);
  EXPECT_EQ(rig.position(), (Vec3{0, 0, 0}));
  Orvan::OnFPSMode(false);
  CameraControl::SetPosition({3, 0, 3});
  // No frame runs in between: once the mode ends, SetPosition moves the rig at once.
  EXPECT_EQ(rig.position(), (Vec3{3, 0, 3}));
}

}  // namespace
