// What the frame gathering makes of particles and materials, without a GL context.
#include <gtest/gtest.h>

#include "backends/gl/frame_builder.h"
#include "platform/platform.h"
#include "tests/common/frame_scene.h"

namespace {

using namespace plat;

using FrameBuilderTest = orvtest::FrameScene;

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
  blast(1);
  blast(2);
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

// The path indicator's chevrons point where the creeps walk: a textured particle's heading on
// the ground turns its sprite on screen, whichever way the camera faces; plain dots are not
// turned, and each texture is one run (one draw call) however many particles use it.
TEST_F(FrameBuilderTest, TexturedParticlesPointAlongTheirHeadingOnScreen) {
  SceneObject cam = camera;
  auto emitter = [](const char* texture) {
    SceneObject o = SceneObject::Create("Trail");
    auto* e = o.AddComponent<ParticleEmitter>();
    e->emissionRate = 0;
    e->texture = texture;
    return e;
  };
  ParticleEmitter* arrows = emitter("Textures/Chevron.png");
  ParticleEmitter* more = emitter("Textures/Chevron.png");
  ParticleEmitter* dots = emitter("");
  arrows->Emit({0, 0, 0}, 0.5f * kPi);  // heading +x
  more->Emit({1, 0, 0}, 0);              // heading +z
  dots->Emit({2, 0, 0}, 0.5f * kPi);
  struct Case {
    float cameraYaw;
    float towardsX, towardsZ;  // the screen angles of headings +x and +z
  };
  // Looking straight down: with yaw 0 the screen's up is +z and its right +x; turned a quarter
  // to the right, the screen's up is +x.
  for (Case c : {Case{0, 0.5f * kPi, 0}, Case{90, 0, -0.5f * kPi}}) {
    cam.SetPosition({0, 20, 0});
    cam.SetRotation(Quat::Euler(90, c.cameraYaw, 0));
    gl::FrameBuilder fb;
    fb.Build(1280, 720);
    ASSERT_EQ(fb.spriteRuns().size(), 2u);
    for (const gl::SpriteRun& run : fb.spriteRuns()) {
      for (size_t i = run.first; i < run.first + run.count; ++i) {
        const gl::Sprite& s = fb.sprites()[i];
        if (run.texture.empty()) {
          EXPECT_EQ(s.angle, 0.0f);
        } else {
          EXPECT_NEAR(s.angle, s.x < 0.5f ? c.towardsX : c.towardsZ, 1e-4f) << c.cameraYaw << " at x " << s.x;
        }
      }
      EXPECT_EQ(run.count, run.texture.empty() ? 1u : 2u);
    }
  }
}

}  // namespace
