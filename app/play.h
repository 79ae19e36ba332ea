// The windowed client's main loop: `orvan play LEVEL` (and `orvan` alone) in a window with
// sound, or scripted with a fixed frame step for tests and bug reports, ending with a
// screenshot.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace orvan::app {

struct PlayOptions {
  std::string level;
  uint64_t seed = 1;
  std::string script;      // input script file (the headless script format)
  std::string bot = "none";
  long frames = -1;        // stop after this many frames; -1: until the window closes
  std::string screenshot;  // PNG written after the last frame
  std::string compare;     // reference PNG the screenshot is compared with
  int tolerance = 8;       // per colour channel, for --compare
  bool hidden = false;     // no visible window (tests)
  int width = 1280, height = 720;  // the window's size
  bool gles = false;       // an OpenGL ES 3.0 context
  bool log = false;
  bool stats = false;      // print frame timing and draw calls at the end
};

// The exit code for "no display": ./run falls back to the headless run on it.
constexpr int kNoDisplay = 3;

int RunPlay(const PlayOptions& options, std::FILE* out, std::FILE* err);

// Adds what a player sees beyond the level's data: the level's dressing and indicators, the
// overview camera rig around the main camera, and the audio manager. Works headless too.
void PrepareLevelForPlayer();

}  // namespace orvan::app
