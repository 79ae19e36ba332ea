// The headless simulator: runs one level at full speed on the headless backend with a bot
// playing it, prints one line per wave event and the outcome, and optionally writes the
// event trace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace orvan::app {

struct SimOptions {
  std::string level;  // scene name or path of a level file
  // The level file's contents when the caller already has them; `level` then only names it.
  std::optional<std::string> levelText;
  uint64_t seed = 1;
  std::string bot = "none";
  double maxTime = 3600;  // seconds of game time
  std::string eventsFile;
  bool log = false;  // pass the game's log lines to stderr
};

struct SimResult {
  std::string result;  // "won", "lost", "timeout"
  int wavesCleared = 0;
  int waveTotal = 0;  // -1 for an endless level
  int life = 0;
  double time = 0;
  long frames = 0;
};

// Runs the level; returns 0 when the run completed (any outcome), 1 on bad data (messages on `err`).
int RunSim(const SimOptions& opt, std::FILE* out, std::FILE* err, SimResult* result = nullptr);

// "result=won waves=10/10 life=17 time=412.3"
std::string ResultLine(const SimResult& r);

// For `orvan check`: when `path` names a level (file or scene name) whose file is well formed,
// loads it on its own and returns what makes it unplayable; empty otherwise.
std::vector<std::string> CheckLevelPlayable(const std::string& path);

// Loads a level by scene name or by file path (or from `text` when given), and runs its set-up;
// false with every problem on `err`, including those of catalogues and templates it loads.
bool LoadLevel(const std::string& level, std::FILE* err, const std::string* text = nullptr);

}  // namespace orvan::app
