// `orvan sim --script`: timed player actions, their refusals in the trace, impossible actions
// reported with their line while the game goes on, and the idle bot.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/common/orvan_command.h"

namespace {

using orvtest::Lines;
using orvtest::Orvan;
using orvtest::Slurp;
using orvtest::TempDir;

// Drives the `orvan sim` command end to end: each test writes a small script into the temporary
// directory, runs the command on a demo level and reads back its exit code, its output, its error
// text and the event trace. The trace ties an action to its result by script line number, so the
// expectations depend on where an action stands in the script text. Two kinds of failure are kept
// apart: a script that cannot be parsed stops the run with exit code 1, while an action that
// cannot be carried out is recorded and the run still exits with 0.
std::string WriteFile(const std::string& name, const std::string& text) {
  std::string path = (TempDir() / name).string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the command opens the file. Writing again under the same name replaces the text.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The trace lines of the script's actions, by script line.
std::string ActionLine(const std::string& trace, int line) {
  for (const std::string& l : Lines(trace))
    if (l.find("\"scriptAction\"") != std::string::npos &&
        l.find("\"line\":" + std::to_string(line) + ",") != std::string::npos)
      return l;
  // An empty result contains none of the texts searched for, so an action missing from the trace
  // fails its expectation instead of passing unnoticed.
  return "";
}

TEST(SimScript, ActionsRunThroughTheGameAndImpossibleOnesAreReportedWithTheirLine) {
  std::string script = WriteFile("session.txt",
                                 "# build, upgrade, pause, fast-forward, sell\n"
                                 "0    build Cannon cell:2,2\n"
                                 "0.5  build 0 cell:99,99\n"
                                 "0.5  build Railgun cell:3,3\n"
                                 "-1   wave\n"
                                 "1    wave\n"
                                 "3    upgrade cell:2,2\n"
                                 "4    priority cell:2,2 Nearest\n"
                                 "6    pause\n"
                                 "8    resume\n"
                                 "9    fast on\n"
                                 "12   fast off\n"
                                 "14   sell cell:2,2\n"
                                 "16   sell cell:5,5\n"
                                 "17   build Cannon cell:PlatformEast:0,0\n");
  std::string trace = (TempDir() / "session.jsonl").string();
  auto r = Orvan("sim Orvan_Demo_Maze --max-time 40 --script " + script + " --events " + trace);
  ASSERT_EQ(r.rc, 0) << r.err;
  // The game went on to its time limit.
  EXPECT_NE(r.out.find("result=timeout"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("wave  1/10 started  t=    1.0"), std::string::npos) << r.out;
  std::vector<std::string> reported = Lines(r.err);
  ASSERT_EQ(reported.size(), 3u) << r.err;
  EXPECT_EQ(reported[0].rfind(script + ":5: -1 wave: ", 0), 0u) << reported[0];
  EXPECT_NE(reported[1].find(":3: 0.5 build 0 cell:99,99: cell 99,99 is off the platform"), std::string::npos);
  EXPECT_NE(reported[2].find(":4: 0.5 build Railgun cell:3,3: no tower \"Railgun\""), std::string::npos);

  std::string t = Slurp(trace);
  struct Case {
    int line;
    const char* result;
  };
  for (Case c : {Case{2, "done"}, {3, "impossible"}, {4, "impossible"}, {5, "impossible"}, {6, "done"}, {7, "done"},
                 {8, "done"}, {9, "done"}, {10, "done"}, {11, "done"}, {12, "done"}, {13, "done"}, {14, "refused"},
                 {15, "done"}})
    EXPECT_NE(ActionLine(t, c.line).find(std::string("\"result\":\"") + c.result + "\""), std::string::npos)
        << "line " << c.line << ": " << ActionLine(t, c.line);
  EXPECT_NE(ActionLine(t, 14).find("\"msg\":\"no tower there\""), std::string::npos);
  for (const char* ev : {"onTowerUpgradedE", "onTowerSoldE", "\"onFastForwardE\",\"data\":{\"flag\":true}"})
    EXPECT_NE(t.find(ev), std::string::npos) << ev;
  // The pause held game time for the two seconds until the resume.
  EXPECT_NE(ActionLine(t, 10).find("\"t\":6.000"), std::string::npos) << ActionLine(t, 10);

  // The same script gives the same trace.
  std::string again = (TempDir() / "session2.jsonl").string();
  // Only the trace path differs from the first run, so the byte comparison below fails if anything
  // in the trace varies between runs.
  ASSERT_EQ(Orvan("sim Orvan_Demo_Maze --max-time 40 --script " + script + " --events " + again).rc, 0);
  EXPECT_EQ(Slurp(again), t);
}

TEST(SimScript, AbilitiesAndPerksGoThroughTheButtonsTheirPanelsPress) {
  // Maze starts with an empty energy pool that fills at one a second; Meteor costs 40.
  std::string script = WriteFile("powers.txt",
                                 "0    ability 0 640,360\n"
                                 "1    perk 16\n"
                                 "1    perk 999\n"
                                 "2    ability 9 640,360\n"
                                 "45   ability 0 640,360\n");
  std::string trace = (TempDir() / "powers.jsonl").string();
  // The limit has to lie beyond 45, or the last action would never be played. By then about 45
  // energy has gathered, enough for the cost of 40 that the same action could not pay at 0.
  auto r = Orvan("sim Orvan_Demo_Maze --max-time 50 --script " + script + " --events " + trace);
  ASSERT_EQ(r.rc, 0) << r.err;
  std::string t = Slurp(trace);
  EXPECT_NE(ActionLine(t, 1).find("\"msg\":\"Insufficient Energy\""), std::string::npos) << ActionLine(t, 1);
  EXPECT_NE(ActionLine(t, 2).find("\"result\":\"done\""), std::string::npos) << ActionLine(t, 2);
  // Perk 999 and ability 9 both fail, but with different results, and the test holds them apart.
  EXPECT_NE(ActionLine(t, 3).find("\"result\":\"refused\""), std::string::npos) << ActionLine(t, 3);
  EXPECT_NE(ActionLine(t, 4).find("\"result\":\"impossible\""), std::string::npos) << ActionLine(t, 4);
  EXPECT_NE(ActionLine(t, 5).find("\"result\":\"done\""), std::string::npos) << ActionLine(t, 5);
  EXPECT_NE(t.find("\"event\":\"onPerkPurchasedE\""), std::string::npos);
  // The click on the target fired the ability (its button alone only selects it).
  EXPECT_NE(t.find("\"event\":\"onAbilityActivatedE\""), std::string::npos);
}

// Each text has one bad line, and the whole script is turned down: no result line is printed, so
// the game did not play up to the bad line.
TEST(SimScript, UnreadableLinesRefuseTheScriptNamingEachLine) {
  struct Case {
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {"soon wave\n", ":1: a line starts with the time in seconds"},
      {"\n\n3\n", ":3: the time is not followed by an action"},
      {"1 jump\n", ":1: unknown action \"jump\""},
      {"1 build Cannon\n", ":1: \"build\" is written build TOWER POINT"},
      {"1 sell cell:a,2\n", ":1: \"cell:a,2\" is not a cell"},
      {"# fine\n2 tap 10\n", ":2: \"10\" is not a point"},
      {"1 upgrade cell:1,1 x\n", ":1: \"x\" is not a whole number"},
  };
  for (const Case& c : cases) {
    std::string script = WriteFile("bad.txt", c.text);
    auto r = Orvan("sim Orvan_Demo_Maze --script " + script);
    EXPECT_EQ(r.rc, 1) << c.text;
    EXPECT_EQ(r.out.find("result="), std::string::npos) << c.text;
    // Each problem starts with a colon, so joined to the path it must read as path, line and
    // message in one piece.
    EXPECT_NE(r.err.find(script + c.problem), std::string::npos) << c.text << "\n" << r.err;
  }
  auto missing = Orvan("sim Orvan_Demo_Maze --script " + (TempDir() / "absent.txt").string());
  EXPECT_EQ(missing.rc, 1);
  EXPECT_NE(missing.err.find("absent.txt: cannot read the script"), std::string::npos) << missing.err;
}

TEST(SimScript, TheIdleBotDoesNothingAtAll) {
  // The demo levels wait for the player's call: under the idle bot no wave starts and nothing
  // happens, where the "none" bot calls the waves.
  std::string trace = (TempDir() / "idle.jsonl").string();
  auto idle = Orvan("sim Orvan_Demo_FixedPath --bot idle --max-time 60 --events " + trace);
  ASSERT_EQ(idle.rc, 0) << idle.err;
  EXPECT_EQ(idle.out.find("started"), std::string::npos) << idle.out;
  EXPECT_NE(idle.out.find("result=timeout waves=0/10"), std::string::npos) << idle.out;
  EXPECT_EQ(Slurp(trace), "");
  // Level and time limit are the same as in the idle run, so the wave that starts here is owed to
  // the bot.
  auto none = Orvan("sim Orvan_Demo_FixedPath --bot none --max-time 60");
  EXPECT_NE(none.out.find("wave  1/10 started"), std::string::npos) << none.out;
  // A script alone plays without a bot: nothing calls the first wave.
  std::string script = WriteFile("quiet.txt", "5 pause\n6 resume\n");
  auto scripted = Orvan("sim Orvan_Demo_Maze --max-time 30 --script " + script);
  EXPECT_EQ(scripted.rc, 0) << scripted.err;
  EXPECT_EQ(scripted.out.find("started"), std::string::npos) << scripted.out;
}

}  // namespace
