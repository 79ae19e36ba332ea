// A scripted session for `orvan sim --script`: timed player actions (tap, build, upgrade, sell,
// target priority, calling a wave, pause, fast-forward, abilities, perks) performed through
// the same calls a player's taps reach, one action a line:
//
//   # time  action  arguments            (game time in seconds; # starts a comment)
//   2       build   Cannon  cell:3,4     (tower by name or build-list index)
//   30      upgrade cell:3,4             (the tower at a point; an upgrade option may follow)
//   45      sell    cell:3,4
//   12      priority cell:3,4 Nearest
//   5       wave
//   8       pause
//   10      resume
//   12      fast on
//   15      tap 640,360
//   20      ability 0 640,360
//   25      perk 1
//
// A point is a screen position X,Y on the 1280x720 screen, or a build cell: cell:I,K on the
// level's first platform or cell:NAME:I,K on the platform object NAME (I along the platform's
// width, K along its depth, from 0 at its corner). While the game is paused game time stands
// still, so the script's clock runs on with real time until the game resumes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {
class InputScript;
}

namespace orvan::app {

struct ScriptAction {
  int line = 0;
  double time = 0;
  std::string verb;
  std::vector<std::string> args;
  std::string text;  // the line as written, comment removed
};

class ActionScript {
 public:
  // Lines that cannot be read (an unknown action, a missing argument, a malformed point) are
  // problems "<source>:<line>: ..."; any problem means no script. Whether an action can be done
  // (a cell on the platform, a known tower) is only known in play and is reported then.
  static std::optional<ActionScript> Parse(const std::string& text, const std::string& source,
                                           std::vector<std::string>& problems);
  static std::optional<ActionScript> Load(const std::string& file, std::vector<std::string>& problems);

  // Performs the actions whose time has come; call before each frame after the level's first,
  // before the frame's input is applied (a tap goes into `taps` at `frame`, the frame about to
  // run). Each action is written to the event trace as "scriptAction" with its line and
  // outcome; one that cannot be done at all also goes to `report` as "<source>:<line>: ...".
  void Frame(plat::InputScript& taps, int frame, const std::function<void(const std::string&)>& report);
  bool done() const { return next_ >= actions_.size(); }
  const std::vector<ScriptAction>& actions() const { return actions_; }

 private:
  std::string source_;
  std::vector<ScriptAction> actions_;  // by time, then by line
  size_t next_ = 0;
  double pausedFor_ = 0;  // real seconds spent with game time stopped
};

}  // namespace orvan::app
