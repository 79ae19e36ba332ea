// The persistent key-value store (ints under string keys) that keeps the player's bought perks
// between runs. One SQLite file under the user's data directory; every write is its own
// transaction, reads come from an in-memory copy.
#pragma once

#include <string>

namespace plat {

class Preferences {
 public:
  // The stored value, or defaultValue when the key was never written (or the store is unusable).
  static int GetInt(const std::string& key, int defaultValue = 0);
  // Written through at once: a later process reads it even if this one crashes afterwards.
  static void SetInt(const std::string& key, int value);
  static void DeleteKey(const std::string& key);
  static bool HasKey(const std::string& key);

  // Use another file (tests, the --prefs option); "" goes back to the default location.
  // Closes the current file; the new one is opened on the next access.
  static void SetPath(const std::string& file);
  // A store that lives in memory for the run and starts empty (simulations that must not touch
  // the player's progress); SetPath goes back to a file.
  static void UseMemory();
  // $XDG_DATA_HOME/orvan/prefs.sqlite, else $HOME/.local/share/orvan/prefs.sqlite; "" when
  // neither is set (the store then lives in memory for the run).
  static std::string Path();
  // Finishes writing and closes the file; the next access reopens it. Also runs at exit.
  static void Close();

  // True when the store could not use its file this run and keeps values in memory only.
  static bool InMemoryOnly();
};

}  // namespace plat
