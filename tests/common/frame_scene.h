// A scene with a main camera and nothing else, for tests of what a frame gathers.
#pragma once

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace orvtest {

class FrameScene : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Engine::Reset();
    camera = plat::SceneObject::Create("Main Camera");
    camera.SetTag("MainCamera");
    camera.AddComponent<plat::Camera>();
    camera.SetPosition({0, 5, -10});
  }
  void TearDown() override { plat::Engine::Reset(); }
  plat::SceneObject camera;
};

}  // namespace orvtest
