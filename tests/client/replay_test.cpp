// Recorded sessions: `orvan play --record` in a window (SDL's offscreen driver) and `orvan
// replay` headless and in a window give the session's event trace byte for byte; a recording
// from another build or of a changed level says so; broken recordings are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "tests/common/orvan_command.h"

namespace {

using orvtest::Orvan;
using orvtest::Slurp;
using orvtest::TempDir;

std::string Path(const std::string& name) { return (TempDir() / name).string(); }

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class Replay : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    // The system GL driver keeps a few allocations to the end of the process.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  }
};

TEST_F(Replay, ASessionReplaysToTheSameTraceHeadlessAndInAWindow) {
  // Builds, upgrades, sells, pauses and fast-forwards as timed actions; clicks, a drag of the
  // camera and keys as input.
  Write(Path("actions.txt"),
        "0 build Cannon cell:4,4\n1 wave\n3 upgrade cell:4,4\n5 pause\n6 resume\n7 fast on\n9 fast off\n"
        "11 sell cell:4,4\n12 tap 640,360\n14 build Cannon cell:4,4\n");
  Write(Path("input.json"),
        R"({"events": [{"frame": 40, "type": "click", "pos": [700, 300]},
                       {"frame": 700, "type": "mouseDrag", "from": [600, 400], "to": [500, 380], "frames": 20, "button": 1},
                       {"frame": 200, "type": "press", "key": "Escape"},
                       {"frame": 900, "type": "scroll", "delta": 2}]})");
  auto play = Orvan("play Orvan_Demo_Maze --bot idle --seed 4 --frames 1200 --hidden --actions " + Path("actions.txt") +
                    " --script " + Path("input.json") + " --record " + Path("session.json") + " --events " +
                    Path("played.jsonl"));
  ASSERT_EQ(play.rc, 0) << play.err;
  const std::string played = Slurp(Path("played.jsonl"));
  for (const char* ev : {"onTowerUpgradedE", "onTowerSoldE", "\"flag\":true", "\"action\":\"5 pause\",\"result\":\"done\""})
    EXPECT_NE(played.find(ev), std::string::npos) << ev;
  // The camera drag took the cell off the screen before the last build.
  EXPECT_NE(played.find("\"action\":\"14 build Cannon cell:4,4\",\"result\":\"impossible\""), std::string::npos);
  EXPECT_EQ(played.find("impossible"), played.rfind("impossible")) << played;

  auto headless = Orvan("replay " + Path("session.json") + " --events " + Path("headless.jsonl"));
  ASSERT_EQ(headless.rc, 0) << headless.err;
  EXPECT_EQ(headless.err.find("may differ"), std::string::npos) << headless.err;  // same build, same level
  EXPECT_EQ(Slurp(Path("headless.jsonl")), played);
  auto window = Orvan("replay " + Path("session.json") + " --window --hidden --events " + Path("window.jsonl"));
  ASSERT_EQ(window.rc, 0) << window.err;
  EXPECT_EQ(Slurp(Path("window.jsonl")), played);

  // The recording is an input script: play takes it as one.
  auto asScript = Orvan("play Orvan_Demo_Maze --frames 30 --hidden --script " + Path("session.json"));
  EXPECT_EQ(asScript.rc, 0) << asScript.err;
}

TEST_F(Replay, AnotherBuildOrAChangedLevelIsSaid) {
  std::string level = Slurp(std::string(ORVAN_TEST_DATA) + "/../../assets/scenes/Orvan_Demo_FixedPath.json");
  Write(Path("level.json"), level);
  auto play = Orvan("play " + Path("level.json") + " --bot builder --frames 600 --hidden --record " + Path("fixed.json") +
                    " --events " + Path("fixed.jsonl"));
  ASSERT_EQ(play.rc, 0) << play.err;
  std::string rec = Slurp(Path("fixed.json"));

  // Another build: the replay plays and says so.
  Write(Path("other_build.json"), std::regex_replace(rec, std::regex("\"build\": \"[0-9a-f]+\""), "\"build\": \"0123\""));
  auto other = Orvan("replay " + Path("other_build.json") + " --events " + Path("other.jsonl"));
  EXPECT_EQ(other.rc, 0) << other.err;
  EXPECT_NE(other.err.find("another build of the game"), std::string::npos) << other.err;
  EXPECT_EQ(Slurp(Path("other.jsonl")), Slurp(Path("fixed.jsonl")));

  // The level file changed after the recording.
  ASSERT_FALSE(level.empty());
  Write(Path("level.json"), level + "\n");
  auto changed = Orvan("replay " + Path("fixed.json"));
  EXPECT_EQ(changed.rc, 0) << changed.err;
  EXPECT_NE(changed.err.find("level.json has changed since the recording"), std::string::npos) << changed.err;
}

TEST_F(Replay, BrokenRecordingsAreRefusedNamingTheFile) {
  struct Case {
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {"{not json", "not valid JSON"},
      {R"({"events": []})", "not a recorded session"},
      {R"({"recording": 1, "build": "x", "level": "Orvan_Demo_Maze", "levelDigest": "", "dataDigest": "", "seed": 1,
           "events": []})",
       "missing \"frameTimes\""},
      {R"({"recording": 1, "build": "x", "level": "Orvan_Demo_Maze", "levelDigest": "", "dataDigest": "", "seed": 1,
           "frameTimes": [[0, 5]], "events": []})",
       "frameTimes[0]: must be [seconds above 0"},
      {R"({"recording": 1, "build": "x", "level": "Orvan_Demo_Maze", "levelDigest": "", "dataDigest": "", "seed": 1,
           "frameTimes": [[0.016, 5]], "events": [{"frame": 1, "type": "jump"}]})",
       "events[0]: unknown type \"jump\""},
  };
  for (const Case& c : cases) {
    Write(Path("broken.json"), c.text);
    auto r = Orvan("replay " + Path("broken.json"));
    EXPECT_EQ(r.rc, 1) << c.text;
    EXPECT_NE(r.err.find(Path("broken.json") + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.problem), std::string::npos) << c.text << "\n" << r.err;
  }
  EXPECT_EQ(Orvan("replay " + Path("absent.json")).rc, 1);
}

}  // namespace
