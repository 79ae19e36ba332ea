// A recorded session (`orvan play --record`, `orvan replay`): where it was played (the build,
// the level and digests of its data, the seed, the bot, the screen) and everything that went
// into it frame by frame (the frame times, the input, timed actions). The file is an input
// script with a header, so `orvan play --script` and the tests read it as they read any script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless/input_script.h"

namespace orvan::app {

struct Recording {
  struct ScreenSize {
    long frame = 0;  // from this frame on
    int width = 1280, height = 720;
    float scale = 1;
  };
  std::string build;        // BuildId() of the program that played it
  std::string level;        // scene name or level file, as given
  std::string levelDigest;  // LevelDigest(level) when played
  std::string dataDigest;   // DataDigest() when played
  uint64_t seed = 1;
  std::string bot = "none";
  std::vector<ScreenSize> screens;
  std::vector<float> frameTimes;  // one per frame, real seconds
  plat::InputScript input;
  std::string actions;  // the timed action script performed alongside (its text), if any

  bool Save(const std::string& file, std::string& why) const;
  static std::optional<Recording> Load(const std::string& file, std::vector<std::string>& problems);
  // The screen in force at `frame`.
  ScreenSize ScreenAt(long frame) const;
};

// Identifies the running program: a digest of its executable, so any rebuild that changes the
// code changes it.
const std::string& BuildId();
// A digest of the level's file (by scene name or path); empty when it cannot be read.
std::string LevelDigest(const std::string& level);
// A digest of every template and catalogue file under the asset root's Resources folder.
std::string DataDigest();
// What differs between the recording and this program and its data, one line each.
std::vector<std::string> RecordingMismatches(const Recording& r);

}  // namespace orvan::app
