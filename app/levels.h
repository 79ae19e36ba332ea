// The levels the game ships: every scene file under the asset folder, with the description
// its file carries.
#pragma once

#include <string>
#include <vector>

namespace orvan::app {

struct LevelInfo {
  std::string name;
  std::string description;
};

// Sorted by name.
std::vector<LevelInfo> ListLevels();

}  // namespace orvan::app
