// A small level made in code for the placement tests: a top-down main camera, one resource
// kind, platforms with box colliders, waypoints either side, a build manager and tower
// templates provided as data.
#pragma once

#include <string>
#include <vector>

#include "tests/common/level.h"
#include "core/game_control.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "paths/build_manager.h"
#include "paths/indicator_control.h"
#include "paths/node_generator.h"
#include "paths/path_finder.h"
#include "paths/path_search.h"
#include "paths/platform_td.h"
#include "platform/camera.h"
#include "platform/colliders.h"
#include "units/unit_tower.h"

namespace orvtest {

using namespace orvan;

// Builds a level piece by piece for tests that derive from it: set-up loads an empty level with
// one resource, and the helpers then add a camera, platforms, waypoints, obstacles, tower
// templates and managers as a test needs them. Tower templates are JSON text made by TowerJson and
// registered through ProvideTowers. Objects are created directly in the scene, and Screen turns
// their world positions into screen positions through the main camera.
class BuildWorld : public LevelTest {
 protected:
  // The base set-up runs first, and the resource data is provided before the level is loaded. A
  // failed ASSERT here makes the test framework skip the test body.
  void SetUp() override {
    LevelTest::SetUp();
    ProvideResources({100});
    ASSERT_TRUE(Level({}));
  }

  // A tower template: catalogue id, kind, list price per level.
  static std::string TowerJson(const std::string& name, int id, int towerType, std::vector<int> prices,
                               float buildDuration = 0.5f, std::string extra = "") {
    // One stats block is made for each price, so prices {10, 20} describe a tower with two levels
    // that share the same build time, range and cooldown.
    std::vector<std::string> stats;
    for (int price : prices)
      stats.push_back(Json(R"({"cost": [$price], "buildDuration": $time, "unBuildDuration": $time,
                               "cooldown": 1, "range": 2, "aoeRadius": 4})",
                           {{"price", price}, {"time", buildDuration}}));
    // The extra text is pasted right after the closing bracket of the stats, so when it is not
    // empty it must begin with a comma, as in `, "key": 1`, to keep the JSON valid.
    return Json(R"({"name": "$name", "layer": 29, "components": [
        {"type": "UnitTower", "catalogID": $id, "towerType": $type, "stats": [$stats]$extra},
        {"type": "SphereCollider", "radius": 0.4}]})",
                {{"name", name}, {"id", id}, {"type", towerType}, {"stats", JoinJson(stats)}, {"extra", extra}});
  }
  // Provides the tower database with these templates (name -> json).
  static void ProvideTowers(const std::vector<std::pair<std::string, std::string>>& towers) {
    // Each path is collected, in quotes, in the same pass that provides its template, so the
    // database list keeps the caller's order and names the paths just registered.
    std::vector<std::string> refs;
    for (auto& [name, json] : towers) {
      Resources::Provide("Towers/" + name, json);
      refs.push_back("\"Towers/" + name + "\"");
    }
    Resources::Provide("DB_Orvan/TowerDB", Json(R"({"name": "TowerDB", "components": [
        {"type": "TowerDB", "towerList": [$refs]}]})", {{"refs", JoinJson(refs)}}));
  }

  void MakeCamera(Vec3 over = {0, 0, 0}, float height = 60) {
    SceneObject cam = SceneObject::Create("Camera");
    cam.SetTag("MainCamera");
    // The pitch of 90 degrees turns the camera straight down, so `over` is the ground point at the
    // centre of its view.
    cam.SetPositionAndRotation(over + Vec3(0, height, 0), Quat::Euler(90, 0, 0));
    cam.AddComponent<Camera>();
  }
  Vec3 Screen(Vec3 world) {
    // Needs MakeCamera first, since the main camera is dereferenced. The depth is dropped and z
    // becomes 0, leaving a flat pointer position.
    Vec3 s = Camera::main()->WorldToScreenPoint(world);
    return {s.x, s.y, 0};
  }

  PlatformTD* MakePlatform(Vec3 pos, Vec3 scale, float yaw = 0, const std::string& name = "Platform") {
    SceneObject o = SceneObject::Create(name);
    o.SetLayer(Orvan::GetLayerPlatform());
    o.SetPositionAndRotation(pos, Quat::Euler(0, yaw, 0));
    o.SetLocalScale(scale);
    // The collider is attached first, so it is already on the object when the platform component
    // is added.
    o.AddComponent<BoxCollider>();
    return o.AddComponent<PlatformTD>();
  }
  SceneObject Waypoint(Vec3 p) {
    SceneObject o = SceneObject::Create("WP");
    o.SetPosition(p);
    return o;
  }
  SceneObject Obstacle(Vec3 p, float r = 0.3f) {
    SceneObject o = SceneObject::Create("Rock");
    o.SetPosition(p);
    o.AddComponent<SphereCollider>()->SetRadius(r);
    return o;
  }

  // Managers, set up in the level's order: generator, path finder, crossings, databases,
  // resources, build manager, indicators.
  BuildManager* MakeManagers(float g = 1, bool diagonal = false,
                             BuildManager::_BuildMode mode = BuildManager::_BuildMode::PointNBuild,
                             int scanLimit = 1000) {
    // The managers share one object, and each setting is assigned right after its component is
    // added.
    SceneObject m = SceneObject::Create("Managers");
    m.AddComponent<NodeGenerator>()->connectDiagonalNeighbour = diagonal;
    m.AddComponent<PathFinder>()->ScanNodeLimitPerFrame = scanLimit;
    Orvan::InitDB();
    ResourceManager* rm = m.AddComponent<ResourceManager>();
    rm->Init();
    BuildManager* bm = m.AddComponent<BuildManager>();
    bm->gridSize = g;
    bm->buildMode = mode;
    // The build manager is returned with only its grid size and mode set, so a test can change
    // other fields before using it.
    return bm;
  }
  // Index 0 is the single resource provided in set-up.
  int Gold() { return ResourceManager::GetResourceValues().at(0); }
};

}  // namespace orvtest
