// The balance lab: plays every level x bot x seed combination, each run in its own `orvan sim`
// process (the engine's state is per process), on as many workers as asked, shows progress,
// and writes one JSON Lines file of run records per level and bot with a manifest beside them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace orvan::app {

struct LabOptions {
  std::vector<std::string> levels;  // scene names or level files
  std::vector<uint64_t> seeds;
  std::vector<std::string> bots;
  int jobs = 0;  // 0: one per core
  std::string out = "lab-results";
  double maxTime = 0;  // passed on to every run when above 0
  std::string self;    // the orvan executable the workers run
};

// "1-200", "7", "1-10,20,30-35" -> the seeds in that order, without repeats; false with the
// reason in `error` for anything else.
bool ParseSeedList(const std::string& text, std::vector<uint64_t>& seeds, std::string& error);
// The cores this process may run on.
int CoreCount();
// The path of the running executable.
std::string SelfExecutable(const char* argv0);

// 0 when every run completed, 1 when some run failed or a level cannot be played, 130 when
// interrupted (the results written so far are kept).
int RunLab(const LabOptions& opt, std::FILE* out, std::FILE* err);

}  // namespace orvan::app
