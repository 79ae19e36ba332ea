// Test fixture: a fresh engine with a fixed frame length, stepped frame by frame.
#pragma once

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/random.h"
#include "platform/scene_object.h"

namespace orvtest {

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Engine::Reset();
    plat::Resources::Clear();
    plat::Random::Seed(1);
  }
  void TearDown() override {
    plat::Engine::Reset();
    plat::Resources::Clear();
  }
  // Runs `n` frames of `dt` real seconds each.
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) plat::Engine::Frame(dt);
  }
  // Runs frames until `seconds` of real time have passed.
  void RealTime(float seconds, float dt = 1.0f / 60.0f) {
    int n = static_cast<int>(seconds / dt + 0.5f);
    Frames(n, dt);
  }
};

}  // namespace orvtest
