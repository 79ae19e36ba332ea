/*
 * Reads the scene in memory through the manager singletons and FindObjectsOfType, so a level has
 * to be loaded before either function runs. The first gathers errors and stops early when there is
 * no SpawnManager, since its remaining checks read from that object. The second takes both
 * managers as optional and skips what depends on a missing one, so it also works on a level that
 * failed the first. Both append to a list rather than stopping at the first finding, so one run
 * can report several problems.
 */
#include "app/level_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/game_control.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "paths/build_manager.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace orvan::app {

std::vector<std::string> CheckLoadedLevel(const std::string& file) {
  std::vector<std::string> out;
  auto add = [&](std::string msg) { out.push_back(fmt::format("{}: {}", file, msg)); };
  if (!GameControl::instance) add("the level has no GameControl");
  std::vector<PathTD*> paths = FindObjectsOfType<PathTD>();
  if (paths.empty()) add("the level has no PathTD: creeps have nowhere to walk");
  for (PathTD* p : paths) {
    if (p->wpList.size() < 2)
      add(fmt::format("object \"{}\": wpList: a path needs at least two waypoints", p->gameObject().name()));
    // An empty slot in wpList passes without a message. With three waypoints a platform is
    // accepted only at index 1; with a single waypoint, index 0 is both first and last and is
    // reported once.
    for (size_t i = 0; i < p->wpList.size(); ++i) {
      bool platform = p->wpList[i] && p->wpList[i].layer() == Orvan::GetLayerPlatform();
      if (platform && (i == 0 || i + 1 == p->wpList.size()))
        add(fmt::format("object \"{}\": wpList/{}: a platform cannot be the first or last waypoint",
                        p->gameObject().name(), i));
    }
  }
  SpawnManager* sm = SpawnManager::instance.get();
  if (!sm) {
    add("the level has no SpawnManager");
    return out;
  }
  std::string where = fmt::format("object \"{}\"", sm->gameObject().name());
  if (sm->spawnLimit == SpawnManager::_SpawnLimit::Finite && sm->waveList.empty())
    add(where + ": waveList: a finite level needs at least one wave");
  // An infinite level counts as generated even when procedurallyGenerateWave is off. A finite
  // level that generates its waves must still have entries in waveList to pass the check above.
  bool generated = sm->procedurallyGenerateWave || sm->spawnLimit == SpawnManager::_SpawnLimit::Infinite;
  if (generated && sm->waveGenerator.unitSettingList.empty())
    add(where + ": waveGenerator/unitSettingList: generated waves need at least one creep");
  // The listed waves are examined only when none are generated. Indices in the messages count from
  // 0: waveList/2/subWaveList/0/unit is the first sub-wave of the third wave.
  if (!generated) {
    for (size_t w = 0; w < sm->waveList.size(); ++w) {
      const Wave& wave = sm->waveList[w];
      if (wave.subWaveList.empty()) add(fmt::format("{}: waveList/{}: the wave has no sub-waves", where, w));
      for (size_t s = 0; s < wave.subWaveList.size(); ++s)
        if (!wave.subWaveList[s].unit)
          add(fmt::format("{}: waveList/{}/subWaveList/{}/unit: no creep template", where, w, s));
    }
  }
  return out;
}

std::vector<std::string> CheckLoadedLevelWarnings(const std::string& file) {
  std::vector<std::string> out;
  auto warn = [&](std::string msg) { out.push_back(fmt::format("{}: warning: {}", file, msg)); };
  auto name = [](SceneObject o) { return std::string(o.name()); };

  BuildManager* bm = BuildManager::instance.get();
  if (!bm) {
    int placed = 0;
    // Templates held as assets are left out, so the count covers only towers that stand in the
    // scene.
    for (UnitTower* t : FindObjectsOfType<UnitTower>())
      if (!t->gameObject().IsAsset()) ++placed;
    if (placed > 0)
      warn(fmt::format("towers placed in the scene ({}) but the level has no BuildManager: they are never set on "
                       "their platform, and nothing can be built, upgraded or sold",
                       placed));
  }

  // A template that is an object of the scene itself (a "#id" reference) and active plays on its
  // own from the start: a creep walks, a tower shoots, before any wave or build.
  auto activeTemplate = [&](SceneObject o, const std::string& where) {
    if (o && !o.IsAsset() && o.activeSelf())
      warn(fmt::format("{}: the template \"{}\" is an active object of the scene; it takes part in the game as it "
                       "stands (set \"active\": false on it, or use a template file)",
                       where, name(o)));
  };
  if (bm)
    for (size_t i = 0; i < bm->towerList.size(); ++i)
      if (UnitTower* t = bm->towerList[i].get())
        activeTemplate(t->gameObject(), fmt::format("object \"{}\": towerList/{}", name(bm->gameObject()), i));

  SpawnManager* sm = SpawnManager::instance.get();
  std::vector<PathTD*> paths = FindObjectsOfType<PathTD>();
  if (sm) {
    std::string where = fmt::format("object \"{}\"", name(sm->gameObject()));
    // Generated waves need the default path from the outset; otherwise one listed sub-wave without
    // its own path is enough to need it. The loop runs over waveList in either case, because it
    // also checks the unit templates.
    bool needsDefault = sm->procedurallyGenerateWave || sm->spawnLimit == SpawnManager::_SpawnLimit::Infinite;
    for (size_t w = 0; w < sm->waveList.size(); ++w)
      for (size_t k = 0; k < sm->waveList[w].subWaveList.size(); ++k) {
        const SubWave& sw = sm->waveList[w].subWaveList[k];
        if (!sw.path) needsDefault = true;
        activeTemplate(sw.unit, fmt::format("{}: waveList/{}/subWaveList/{}/unit", where, w, k));
      }
    if (!sm->defaultPath && needsDefault)
      warn(where + ": defaultPath: the SpawnManager has no default path, and sub-waves without a path of their own "
                   "send no creeps");
  }

  // A path that runs over a platform without the platform among its waypoints walks its creeps
  // straight through whatever is built there, instead of routing them round it.
  for (PlatformTD* pf : FindObjectsOfType<PlatformTD>()) {
    SceneObject o = pf->gameObject();
    // The scale is taken as the platform's full size in world units, so half of it is the reach
    // from the centre along each local axis.
    Vec3 centre = o.position(), half = o.lossyScale() * 0.5f;
    Quat toLocal = o.rotation().Inverse();
    // Turning the offset into the platform's own axes lets a rotated platform be tested as an
    // upright rectangle; height is ignored. For an unrotated platform scaled 4 by 6 in x and z, an
    // offset of (1.5, 2) is over it, while (2, 0) lies on the edge and is not.
    auto over = [&](Vec3 p) {
      Vec3 l = toLocal * (p - centre);
      return std::fabs(l.x) < half.x && std::fabs(l.z) < half.z;
    };
    for (PathTD* p : paths) {
      bool waypoint = false, crosses = false;
      // Ids are compared, and one match anywhere in the list exempts the whole path from the
      // crossing test for this platform.
      for (const SceneObject& wp : p->wpList) waypoint = waypoint || (wp && wp.id() == o.id());
      for (size_t i = 1; !waypoint && !crosses && i < p->wpList.size(); ++i) {
        // An empty waypoint drops both segments that touch it.
        if (!p->wpList[i - 1] || !p->wpList[i]) continue;
        Vec3 a = p->wpList[i - 1].position(), b = p->wpList[i].position();
        // Samples lie about a quarter unit apart: a segment of length 10 gives 40 steps and 41
        // points, both ends included. The lower bound of 1 prevents a division by zero when two
        // waypoints coincide, and the upper bound limits the work on huge distances.
        int steps = std::clamp(static_cast<int>(Vec3::Distance(a, b) / 0.25f), 1, 100000);
        for (int k = 0; k <= steps && !crosses; ++k) crosses = over(Vec3::Lerp(a, b, static_cast<float>(k) / steps));
      }
      if (crosses)
        warn(fmt::format("object \"{}\": wpList: the path runs across the platform \"{}\" without it being one of "
                         "its waypoints, so creeps walk through the towers built there instead of round them",
                         name(p->gameObject()), name(o)));
    }
  }
  return out;
}

}  // namespace orvan::app
