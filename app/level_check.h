// Checks of a loaded level that the file format cannot express: the managers a level needs,
// waves to send and paths to walk. Each problem names the level file.
#pragma once

#include <string>
#include <vector>

namespace orvan::app {

// Problems of the level now loaded (empty when it can be played), "file: what is wrong".
std::vector<std::string> CheckLoadedLevel(const std::string& file);

// What makes the level now loaded work otherwise than its designer likely meant, though it can
// be played: towers placed with no build manager, templates left active in the scene, a spawn
// manager with no path to send creeps on, a walkable platform no path crosses.
// "file: warning: what", empty when none.
std::vector<std::string> CheckLoadedLevelWarnings(const std::string& file);

}  // namespace orvan::app
