// `orvan perks [list|buy ID|clear]`: the stored perks of the preferences file, seen and changed
// through the perk-shop level, as the game's perk menu would.
#pragma once

#include <cstdio>
#include <string>

namespace orvan::app {

struct PerksOptions {
  std::string action = "list";  // list, buy, clear
  int perkID = -1;              // for buy
  std::string prefsFile;        // empty: the player's own preferences file
};

// 0 on success; 1 when a purchase is refused (the reason on `out`) or the shop cannot load.
int RunPerksCommand(const PerksOptions& opt, std::FILE* out, std::FILE* err);

}  // namespace orvan::app
