// What the frame gathering makes of particles and materials, without a GL context.
#include <gtest/gtest.h>

#include "backends/gl/frame_builder.h"
#include "platform/platform.h"

namespace {

using namespace plat;

class FrameBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SceneObject cam = SceneObject::Create("Main Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<Camera>();
    cam.SetPosition({0, 5, -10});
  }
  void TearDown() override { Engine::Reset(); }
};

// One effect template serves every size: the object's scale grows the sprites, the flight and
// the pull alike, so a blast twice as large is the same picture twice as wide.
TEST_F(FrameBuilderTest, ParticlesAreDrawnAtTheirEmittersScale) {
  auto blast = [](float scale) {
    SceneObject o = SceneObject::Create("Blast");
    o.SetActive(false);
    o.SetPosition({scale * 10, 0, 0});
    o.SetLocalScale({scale, scale, scale});
    auto* e = o.AddComponent<ParticleEmitter>();
    e->playOnAwake = false;
    e->emissionRate = 0;
    e->burst = 1;
    e->startSpeed = 2;
    e->spread = 0;  // straight up, whatever the emitter
    e->gravity = 3;
    e->startSize = 0.5f;
    e->endSize = 0.1f;
    e->startLifetime = 1;
    o.SetActive(true);
    return o;
  };
  SceneObject one = blast(1), two = blast(2);
  Engine::Frame(0.25f);
  gl::FrameBuilder fb;
  fb.Build(1280, 720);
  ASSERT_EQ(fb.sprites().size(), 2u);
  gl::Sprite a = fb.sprites()[0], b = fb.sprites()[1];
  if (a.x > b.x) std::swap(a, b);
  EXPECT_NEAR(b.size, 2 * a.size, 1e-5f);
  EXPECT_LT(a.size, 0.5f);  // shrinking towards its end size
  EXPECT_NEAR(b.x - 20, 2 * (a.x - 10), 1e-4f);
  EXPECT_NEAR(b.y, 2 * a.y, 1e-4f);
  EXPECT_NEAR(b.z, 2 * a.z, 1e-4f);
  EXPECT_GT(std::abs(a.x - 10) + std::abs(a.y) + std::abs(a.z), 0.1f);  // it flew
}

}  // namespace
