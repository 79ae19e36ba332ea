// What every game module includes: the engine layer, and the names shared across the game.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvan {
using namespace plat;

// One int per resource kind, in the order of the resource database.
using RscValues = std::vector<int>;

}  // namespace orvan
