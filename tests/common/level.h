// Level fixture: a fresh engine and hub per test, a level built from a few lines of JSON, and
// a headless backend to step it frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "platform/engine.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "tests/common/json.h"

namespace orvtest {

class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }

  static void ResetAll() {
    plat::Engine::Reset();  // also the hub, the catalogues and the carried resources
    plat::Resources::Clear();
    plat::Time::SetTimeScale(1);
    plat::Random::Seed(1);
    // Empty catalogues unless a test provides its own.
    for (const char* db : {"TowerDB", "AbilityDB", "PerkDB", "FPSWeaponDB", "CreepDB"})
      plat::Resources::Provide(std::string("DB_Orvan/") + db,
                               Json(R"({"name": "$db", "components": [{"type": "$db"}]})", {{"db", db}}));
  }

  // A resource database with the given default amounts ("Gold", "Gems", ...).
  static void ProvideResources(const std::vector<int>& defaults) {
    static const char* names[] = {"Gold", "Gems", "Ore", "Wood"};
    std::vector<std::string> list;
    for (size_t i = 0; i < defaults.size(); ++i)
      list.push_back(Json(R"({"ID": $id, "name": "$name", "value": $value})",
                          {{"id", i}, {"name", names[i % 4]}, {"value", defaults[i]}}));
    plat::Resources::Provide("DB_Orvan/ResourceDB", Json(R"({"name": "ResourceDB", "components": [
        {"type": "ResourceDB", "rscList": [$list]}]})", {{"list", JoinJson(list)}}));
  }

  // Loads a scene made of these object JSON texts.
  static bool Level(const std::vector<std::string>& objects, const std::string& name = "TestLevel") {
    return plat::SceneManager::LoadSceneFromString(name, Json(R"({"objects": [$objects]})", {{"objects", JoinJson(objects)}}));
  }

  void Frames(int n) { backend.Frames(n); }
  // Runs frames until `seconds` of game time have passed at the current time scale.
  void GameSeconds(float seconds) {
    double end = plat::Time::timeAsDouble() + seconds - 1e-6;
    backend.RunUntil([&] { return plat::Time::timeAsDouble() >= end; }, 10'000'000);
  }

  plat::HeadlessBackend backend;
};

}  // namespace orvtest
