// A phone held upright (360x640): the buttons a player needs stay on the screen while a panel
// is open. Driven by clicks at screen positions (bottom-left origin, as the input scripts take
// them) in a window on SDL's offscreen driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "tests/common/orvan_command.h"

namespace {

using orvtest::Orvan;
using orvtest::Slurp;
using orvtest::TempDir;

TEST(PortraitReach, NextWaveCanBeTappedWhileATowersViewIsOpen) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  // A cannon built by hand and tapped (its view docks at the bottom of the screen), then a
  // tap where the Spawn button is drawn, at the top right.
  const std::string script = (TempDir() / "reach.json").string();
  std::ofstream(script) << R"({"events": [{"frame": 5, "type": "mouseMove", "pos": [180, 300]},
      {"frame": 200, "type": "click", "pos": [300, 330]}, {"frame": 215, "type": "click", "pos": [48, 140]},
      {"frame": 420, "type": "click", "pos": [300, 330]}, {"frame": 480, "type": "tap", "pos": [297, 594]}]})";
  const std::string events = (TempDir() / "reach.jsonl").string();
  auto play = Orvan("play Orvan_Demo_Maze --bot player --seed 1 --frames 560 --size 360x640 --hidden --script " + script +
                    " --events " + events);
  ASSERT_EQ(play.rc, 0) << play.err;
  const std::string trace = Slurp(events);
  // The tower was built (so its view was open when the tap came), and the tap started the wave.
  EXPECT_NE(trace.find("onTowerConstructedE"), std::string::npos) << trace;
  std::smatch wave;
  ASSERT_TRUE(std::regex_search(trace, wave, std::regex(R"("frame":(\d+),"event":"onNewWaveE")"))) << trace;
  EXPECT_GE(std::stoi(wave[1]), 480) << trace;
}

}  // namespace
