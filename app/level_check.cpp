#include "app/level_check.h"

#include <fmt/format.h>

#include "core/game_control.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "paths/path_td.h"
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
  bool generated = sm->procedurallyGenerateWave || sm->spawnLimit == SpawnManager::_SpawnLimit::Infinite;
  if (generated && sm->waveGenerator.unitSettingList.empty())
    add(where + ": waveGenerator/unitSettingList: generated waves need at least one creep");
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

}  // namespace orvan::app
