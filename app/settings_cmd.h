// `orvan settings`: shows the player's settings and where the game keeps its files, changes
// settings (--set NAME=VALUE) or resets them to the defaults (--reset).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace orvan::app {

struct SettingsOptions {
  std::vector<std::string> set;  // "NAME=VALUE", applied in order
  bool reset = false;            // first, before any --set
};

// 0 done, 2 a --set the settings cannot take (nothing is written then).
int RunSettings(const SettingsOptions& options, std::FILE* out, std::FILE* err);

}  // namespace orvan::app
