// The orvan command line: parses the arguments and runs the command they name. main() passes
// the process's own streams; tools and tests may keep a run inside limits.
#pragma once

#include <cstdio>
#include <string>

namespace orvan::app {

// Limits on what one command may do, for callers that run many commands in one process.
struct CommandLimits {
  double maxGameSeconds = 0;  // caps `sim --max-time` (0: no cap)
  std::string eventsFile;     // when set, `sim --events` writes here instead of the file named
  bool sandbox = false;       // only sim, levels and check (no window, no processes, no stored progress)
};

// Runs `orvan ARGS...` and returns its exit code; normal output goes to `out`, problems and
// usage messages to `err`.
int RunCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err,
                   const CommandLimits& limits = {});

}  // namespace orvan::app
