// Where the game keeps its files, by the XDG base directories: stored perks and settings in the
// data home, logs and crash notes in the state home, caches in the cache home; and where the
// program itself is, so an installed game finds its assets beside it.
#pragma once

#include <string>

namespace plat {

class Dirs {
 public:
  // "$XDG_DATA_HOME/orvan", else "$HOME/.local/share/orvan" (relative XDG values are ignored, as
  // the XDG base directory rules ask); "" when neither variable is usable.
  static std::string DataHome();
  static std::string ConfigHome();  // $XDG_CONFIG_HOME/orvan, else ~/.config/orvan
  static std::string StateHome();   // $XDG_STATE_HOME/orvan, else ~/.local/state/orvan
  static std::string CacheHome();   // $XDG_CACHE_HOME/orvan, else ~/.cache/orvan

  // The folder of the running program ("" when the system does not say).
  static std::string ProgramDir();
  // The assets of an installed game: <prefix>/share/orvan/assets for <prefix>/bin/orvan, when
  // that folder holds levels; "" otherwise (a build folder, a moved program).
  static std::string InstalledAssetDir();
};

}  // namespace plat
