// The windowed client's main loop: `orvan play LEVEL` (and `orvan` alone) in a window with
// sound, or scripted with a fixed frame step for tests and bug reports, ending with a
// screenshot.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/action_script.h"
#include "app/bot.h"
#include "backends/headless/input_script.h"

namespace orvan::app {

struct Recording;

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
  std::string record;      // write the session to this file (app/recording.h)
  std::string events;      // write the event trace to this file
  std::string actions;     // timed actions to perform (app/action_script.h)
  const Recording* replay = nullptr;  // play this recording back instead (level, seed, bot, input, frame times)
};

// A player's session, the same in the window and in a headless replay: the level loaded and
// dressed for a player, a bot and timed actions, and each frame run in one order: input begun,
// the frame's input fed, actions, the bot, the game.
class PlayerSession {
 public:
  PlayerSession() = default;
  PlayerSession(const PlayerSession&) = delete;
  PlayerSession& operator=(const PlayerSession&) = delete;
  ~PlayerSession();
  // Runs on every scene the session dresses, after the level view and the interface.
  std::function<void()> onDress;
  // Seeds the game, loads and dresses the level; false with the problems on `err`.
  bool Start(const std::string& level, uint64_t seed, const std::string& bot, const std::string& actionsText,
             const std::string& actionsSource, std::FILE* err);
  // One frame of `dt` real seconds; `feed` puts the frame's input into the state.
  void Frame(float dt, const std::function<void(plat::InputState&)>& feed);
  long frame() const { return frame_; }

 private:
  // A pointing bot taps through the same script as the actions.
  struct TapInput final : BotInput {
    plat::InputScript& taps;
    long next = 0;
    explicit TapInput(plat::InputScript& t) : taps(t) {}
    plat::InputScript& Script() override { return taps; }
    long NextFrame() const override { return next; }
  };
  std::unique_ptr<Bot> bot_;
  std::optional<ActionScript> actions_;
  plat::InputScript taps_;  // the actions' taps
  TapInput botInput_{taps_};
  std::FILE* err_ = nullptr;
  long frame_ = 0;
  bool begun_ = false;
};

// The exit code for "no display": ./run falls back to the headless run on it.
constexpr int kNoDisplay = 3;

int RunPlay(const PlayOptions& options, std::FILE* out, std::FILE* err);

struct ReplayOptions {
  std::string file;
  std::string events;  // the event trace of the replay
  bool window = false;
  bool hidden = false;
  bool log = false;
};
// Plays a recording back, headless or in a window; says on `err` what differs from where it
// was recorded (the build, the level, the data) and plays it all the same.
int RunReplay(const ReplayOptions& options, std::FILE* out, std::FILE* err);

// Adds what a player sees beyond the level's data: the level's dressing and indicators, the
// overview camera rig around the main camera, and the audio manager. Works headless too.
void PrepareLevelForPlayer();

}  // namespace orvan::app
