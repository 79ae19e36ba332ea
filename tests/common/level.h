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
                               std::string("{\"name\":\"") + db + "\",\"components\":[{\"type\":\"" + db + "\"}]}");
  }

  // A resource database with the given default amounts ("Gold", "Gems", ...).
  static void ProvideResources(const std::vector<int>& defaults) {
    static const char* names[] = {"Gold", "Gems", "Ore", "Wood"};
    std::string list;
    for (size_t i = 0; i < defaults.size(); ++i)
      list += (i ? "," : "") + std::string("{\"ID\":") + std::to_string(i) + ",\"name\":\"" + names[i % 4] +
              "\",\"value\":" + std::to_string(defaults[i]) + "}";
    plat::Resources::Provide("DB_Orvan/ResourceDB",
                             "{\"name\":\"ResourceDB\",\"components\":[{\"type\":\"ResourceDB\",\"rscList\":[" + list + "]}]}");
  }

  // Loads a scene made of these object JSON texts.
  static bool Level(const std::vector<std::string>& objects, const std::string& name = "TestLevel") {
    std::string json = "{\"objects\":[";
    for (size_t i = 0; i < objects.size(); ++i) json += (i ? "," : "") + objects[i];
    json += "]}";
    return plat::SceneManager::LoadSceneFromString(name, json);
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
