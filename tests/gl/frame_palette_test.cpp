// The colour-blind palette as the renderer's frame gathering applies it: meshes and lines are
// recoloured, and the standard palette leaves every colour as authored.
#include <gtest/gtest.h>

#include <cmath>

#include "backends/gl/frame_builder.h"
#include "platform/platform.h"
#include "tests/common/frame_scene.h"

namespace {

using namespace plat;

// Puts one red mesh and one green line in the scene, so the first instance and the first line
// vertex gathered can be traced back to a known authored colour.
class FramePalette : public orvtest::FrameScene {
 protected:
  void SetUp() override {
    FrameScene::SetUp();
    SceneObject box = SceneObject::Create("Box");
    box.AddComponent<MeshRenderer>()->material.color = kRed;
    SceneObject line = SceneObject::Create("Line");
    auto* l = line.AddComponent<LineRenderer>();
    l->positions = {{-1, 0, 0}, {1, 0, 0}};
    l->color = kGreen;
    Engine::Frame(1.0f / 60.0f);
  }

  // Uses the renderer's own matrix helpers, so a match shows that the builder applies the palette,
  // not that the matrix itself is right. Alpha is left out.
  static std::array<float, 3> Expected(ColourPalette p, Color c) {
    std::array<float, 3> rgb = {c.r, c.g, c.b};
    ApplyPalette(PaletteMatrix(p), rgb.data());
    return rgb;
  }
  static constexpr Color kRed{0.9f, 0.1f, 0.1f, 1}, kGreen{0.1f, 0.8f, 0.1f, 1};
};

TEST_F(FramePalette, MeshesAndLinesTakeThePlayersPalette) {
  for (ColourPalette p : {ColourPalette::Standard, ColourPalette::Deuteranopia, ColourPalette::Tritanopia}) {
    gl::FrameBuilder fb;
    fb.SetPalette(p);
    fb.Build(1280, 720);
    // Exactly one instance means the front one read next must be the box; a failure stops before
    // an empty list is read.
    ASSERT_EQ(fb.InstanceCount(), 1u);
    const gl::Instance& in = fb.batches().front()->instances.front();
    std::array<float, 3> mesh = Expected(p, kRed), line = Expected(p, kGreen);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(in.color[i], mesh[static_cast<size_t>(i)]) << PaletteName(p);
    EXPECT_EQ(in.color[3], 1.0f);
    ASSERT_FALSE(fb.lineTriangles().empty());
    const gl::ColourVertex& v = fb.lineTriangles().front();
    EXPECT_FLOAT_EQ(v.r, line[0]) << PaletteName(p);
    EXPECT_FLOAT_EQ(v.g, line[1]) << PaletteName(p);
    EXPECT_FLOAT_EQ(v.b, line[2]) << PaletteName(p);
    // Summed channel shift from the authored red: (0.8, 0.2, 0.1) would give 0.2. It catches a
    // palette that changes nothing, which the comparisons with Expected would pass.
    float moved = std::abs(in.color[0] - kRed.r) + std::abs(in.color[1] - kRed.g) + std::abs(in.color[2] - kRed.b);
    if (p == ColourPalette::Standard) EXPECT_EQ(moved, 0.0f);
    else EXPECT_GT(moved, 0.05f) << PaletteName(p) << " leaves the red as it was";
  }
}

}  // namespace
