// The headless simulator: runs one level at full speed on the headless backend with a bot
// playing it, prints one line per wave event and the outcome, and optionally writes the
// event trace and a one-line record of the run for the balance lab.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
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
  // Timed player actions (app/action_script.h) performed alongside the bot.
  std::string script;
  // Where to write the run's record as one JSON line; "-" writes it to `out` in place of the
  // wave table.
  std::string resultJson;
  bool log = false;  // pass the game's log lines to stderr
  // Stored perks: this preferences file, or (empty) a store in memory that starts empty, so a
  // simulation never reads or changes the player's own progress unless asked to.
  std::string prefsFile;
};

// One wave as the run saw it. Life and resources are those the wave table shows on the
// wave's "cleared" line (before the wave's reward is paid); -1 and empty for a wave that was
// never cleared.
struct WaveRecord {
  double started = -1, cleared = -1;  // game time; -1 when it did not happen
  int life = -1;
  std::vector<int> rsc;
  int leaked = 0;    // creeps of this wave that reached the end of their path
  int lifeLost = 0;  // life those creeps cost
};

struct SimResult {
  std::string result;  // "won", "lost", "timeout"
  int wavesCleared = 0;
  int waveTotal = 0;  // -1 for an endless level
  int life = 0;
  double time = 0;
  long frames = 0;
  int startLife = 0;
  std::vector<std::string> rscNames;
  std::vector<int> startRsc;
  int lostInWave = 0;  // for a lost run, the last wave started when life ran out
  std::vector<WaveRecord> waves;
  // Towers by name: new ones placed, upgrades finished (by the name after the upgrade), sold.
  std::map<std::string, int> built, upgraded, sold;
  double wallSeconds = 0;  // real time the run took, loading included
};

// Runs the level; returns 0 when the run completed (any outcome), 1 on bad data (messages on `err`).
int RunSim(const SimOptions& opt, std::FILE* out, std::FILE* err, SimResult* result = nullptr);

// "result=won waves=10/10 life=17 time=412.3"
std::string ResultLine(const SimResult& r);
// The run's record for the lab, one JSON object on one line (no newline).
std::string ResultJson(const SimOptions& opt, const SimResult& r);

// For `orvan check`: when `path` names a level (file or scene name) whose file is well formed,
// loads it on its own and returns what makes it unplayable; empty otherwise. When it is
// playable, what may not work as meant goes to `warnings`.
std::vector<std::string> CheckLevelPlayable(const std::string& path, std::vector<std::string>* warnings = nullptr);

// The file a level is read from: the path itself, or the scene's file under the asset root.
std::string LevelFile(const std::string& level);

// The loaded level is a perk-shop screen: a perk manager, and no waves or paths.
bool IsPerkShop();

// Loads a level by scene name or by file path (or from `text` when given), and runs its set-up;
// false with every problem on `err`, including those of catalogues and templates it loads.
bool LoadLevel(const std::string& level, std::FILE* err, const std::string* text = nullptr);

}  // namespace orvan::app
