// A crash note: when the program dies on a fatal signal (a fault, an abort) it leaves a short
// text file in the state home saying what it was doing, so a player can attach it to a report.
#pragma once

#include <string>

namespace plat {

class CrashNote {
 public:
  // From now on a fatal signal writes "<dir>/crash-<seconds since 1970>.txt" holding `about`
  // (version, command, level...), the signal and the log file's name, then ends the program as
  // the signal would. Call again to change `about`.
  static void Install(const std::string& dir, const std::string& about);
  // The signal handlers go back to the system's.
  static void Uninstall();
};

}  // namespace plat
