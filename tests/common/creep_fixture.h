// A small level for creep tests: level controller, resources, a path, and creep templates.
#pragma once

#include <string>
#include <vector>

#include "core/game_control.h"
#include "core/resource_manager.h"
#include "paths/path_td.h"
#include "support/object_pool.h"
#include "tests/common/level.h"
#include "units/unit_creep.h"

namespace orvtest {

class CreepLevel : public LevelTest {
 protected:
  static std::string Wp(const std::string& id, orvan::Vec3 p, const std::string& extra = "") {
    return Json(R"({"name": "$id", "id": "$id", "position": [$x, $y, $z]$extra})",
                {{"id", id}, {"x", p.x}, {"y", p.y}, {"z", p.z}, {"extra", extra}});
  }
  // A level with one path through `points` (waypoint ids w0, w1, ...) and `extra` objects.
  bool PathLevel(const std::vector<orvan::Vec3>& points, const std::string& pathFields = "",
                 std::vector<std::string> extra = {}) {
    ProvideResources({0, 0, 0});
    std::vector<std::string> objs = {
        R"({"name":"GameControl","components":[{"type":"GameControl","playerLife":20,"timeStep":0.015}]})",
        R"({"name":"ResourceManager","components":[{"type":"ResourceManager"}]})"};
    std::vector<std::string> refs;
    for (size_t i = 0; i < points.size(); ++i) {
      objs.push_back(Wp("w" + std::to_string(i), points[i]));
      refs.push_back("\"#w" + std::to_string(i) + "\"");
    }
    objs.push_back(Json(R"({"name": "Path", "id": "path", "components": [
        {"type": "PathTD", "createPathLine": false, "dynamicOffset": 0, "wpList": [$refs]$fields}]})",
                        {{"refs", JoinJson(refs)}, {"fields", pathFields}}));
    for (auto& e : extra) objs.push_back(e);
    if (!Level(objs)) return false;
    path = orvan::FindObjectOfType<orvan::PathTD>();
    // Frames no longer than a fixed step: at most one fixed step per frame.
    backend.SetFrameSeconds(0.01f);
    Frames(1);
    return path != nullptr;
  }
  static void Creep(const std::string& name, const std::string& fields) {
    plat::Resources::Provide("Creeps/" + name, Json(R"({"name": "$name", "components": [{"type": "UnitCreep"$fields}]})",
                                                    {{"name", name}, {"fields", fields.empty() ? "" : "," + fields}}));
  }
  orvan::UnitCreep* SpawnCreep(const std::string& name, int waveID = 0) {
    plat::SceneObject o = orvan::ObjectPoolManager::Spawn(plat::Resources::Load("Creeps/" + name), path->GetSpawnPoint(),
                                                          path->GetSpawnDirection(), -1);
    orvan::UnitCreep* c = o.GetComponent<orvan::UnitCreep>();
    if (c) c->Init(path, 0, waveID, nullptr);
    return c;
  }
  // Runs frames until `n` more fixed steps have run.
  void Steps(int n) {
    uint64_t end = plat::Time::fixedStepCount() + static_cast<uint64_t>(n);
    while (plat::Time::fixedStepCount() < end) Frames(1);
  }
  orvan::PathTD* path = nullptr;
};

}  // namespace orvtest
