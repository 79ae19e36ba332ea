#include "app/level_check.h"

#include <fmt/format.h>

#include "core/game_control.h"
#include "core/resource_manager.h"
#if __has_include("waves/spawn_manager.h")
#include "waves/spawn_manager.h"
#define ORVAN_HAVE_WAVES 1
#endif

namespace orvan::app {

std::vector<std::string> CheckLoadedLevel(const std::string& file) {
  std::vector<std::string> out;
  auto add = [&](std::string msg) { out.push_back(fmt::format("{}: {}", file, msg)); };
  if (!GameControl::instance) add("the level has no GameControl");
#ifdef ORVAN_HAVE_WAVES
  if (!SpawnManager::instance) add("the level has no SpawnManager");
#endif
  return out;
}

}  // namespace orvan::app
