// The windowed session (`orvan play`, `orvan replay --window`) lives in a module of its own,
// orvan-client.so, with the SDL2 window, the OpenGL renderer and OpenAL sound: the program loads
// it only when a window is to open, so a headless run (the simulator, the checker, the lab)
// never loads those libraries. The module takes the game, the engine and the session from the
// program itself (the program exports them), so there is one copy of every engine table.
#pragma once

#include <cstdio>
#include <string>

#include "app/play.h"
#include "app/recording.h"

namespace orvan::app {

// The recorded screen made the engine's screen (unchanged when it already is).
void ApplyScreen(const Recording::ScreenSize& s);

// The session's record as it is played: frame times, the input fed, screen changes.
class SessionRecorder {
 public:
  explicit SessionRecorder(Recording& r) : r_(r) {}
  void Screen(long frame);
  void Input(long frame, const plat::InputEvent& e) { r_.input.Add(static_cast<int>(frame), e); }

 private:
  Recording& r_;
};

// No window can open: one line on `err` saying why (and, when ./run names the headless run it
// falls back to in ORVAN_HEADLESS_FALLBACK, that one), and the exit code kNoDisplay.
int NoWindow(std::FILE* err, const std::string& why, const std::string& otherwise);

// The module's one entry, looked up by this name. The number changes whenever the call or
// PlayOptions changes, so a module left from another build is refused rather than called.
#define ORVAN_CLIENT_ENTRY "orvan_client_play_v1"
extern "C" int orvan_client_play_v1(const PlayOptions* options, std::FILE* out, std::FILE* err);

}  // namespace orvan::app
