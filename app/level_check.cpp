#include "app/level_check.h"

#include <fmt/format.h>

#include "core/game_control.h"
#include "core/resource_manager.h"
#include "waves/spawn_manager.h"

namespace orvan::app {

std::vector<std::string> CheckLoadedLevel(const std::string& file) {
  std::vector<std::string> out;
  auto add = [&](std::string msg) { out.push_back(fmt::format("{}: {}", file, msg)); };
  if (!GameControl::instance) add("the level has no GameControl");
  if (!SpawnManager::instance) add("the level has no SpawnManager");
  return out;
}

}  // namespace orvan::app
