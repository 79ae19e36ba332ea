// End-to-end tests of the orvan command: argument handling, the data checker on broken files,
// the simulator's outcomes on the demo levels, and the event trace's determinism. They run the
// built executable, as a player or a CI job would.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/orvan_command.h"

namespace {

namespace fs = std::filesystem;

using Result = orvtest::CommandResult;
using orvtest::Lines;
using orvtest::Orvan;
using orvtest::Slurp;
using orvtest::TempDir;

// The commands print a file's path the way it was given to them, so the tests build both the
// argument and the expected message from this same string.
std::string Data(const std::string& name) { return std::string(ORVAN_TEST_DATA) + "/" + name; }

// One of these names is the beginning of two others: Orvan_Demo_Maze also starts
// Orvan_Demo_Maze_Loop and Orvan_Demo_Maze_Terrain. Searching output for a name therefore needs a
// character after it. The list's size also enters the expected line count of the checker test.
const std::vector<std::string> kLevels = {"Orvan_Demo_FixedPath", "Orvan_Demo_Maze", "Orvan_Demo_Maze_Loop",
                                          "Orvan_Demo_Maze_Terrain"};

// Filled by ParseOutcome only after the whole line has matched, so a failed parse leaves the
// earlier values in place. Callers that reuse one Outcome for several runs must check the returned
// bool before reading it.
struct Outcome {
  std::string result;
  int cleared = 0, total = 0, life = 0;
  double time = 0;
};

// The last line of a run: "result=won waves=10/10 life=17 time=412.3".
bool ParseOutcome(const std::string& out, Outcome& o) {
  std::vector<std::string> lines = Lines(out);
  // back() on an empty vector is undefined, so a run that printed nothing has to leave here.
  if (lines.empty()) return false;
  // The pattern fixes the format exactly: three possible results, no negative life, and one digit
  // after the point. time=412.3 matches, time=412 and time=412.35 do not.
  static const std::regex re(R"(^result=(won|lost|timeout) waves=(\d+)/(\d+) life=(\d+) time=(\d+\.\d)$)");
  std::smatch m;
  // The whole line must match, so extra text before or after the outcome is a failure. The groups
  // in m point into lines.back(), which is why lines has to stay alive until they are converted.
  if (!std::regex_match(lines.back(), m, re)) return false;
  o.result = m[1];
  o.cleared = std::stoi(m[2]);
  o.total = std::stoi(m[3]);
  o.life = std::stoi(m[4]);
  o.time = std::stod(m[5]);
  return true;
}

// Searching takes the leftmost match in the output, so later wave lines and the outcome line,
// which also carry a life, do not count. Without a match the result is -1. No parsed life is below
// that, so the comparison in the demo level test then counts no loss.
int StartingLife(const std::string& out) {
  // The first wave line shows the life the level starts with.
  static const std::regex re(R"(life=\s*(\d+))");
  std::smatch m;
  return std::regex_search(out, m, re) ? std::stoi(m[1]) : -1;
}

// ---------------------------------------------------------------- arguments

TEST(OrvanCommand, BadArgumentsGiveUsageAndNonZeroExit) {
  // Each entry is one complete command line with a single thing wrong, so a failure points at one
  // rule of the argument parser.
  const std::vector<std::string> bad = {
      "sim",                                           // no level
      "sim Orvan_Demo_Maze --bot nobody",              // unknown bot
      "sim Orvan_Demo_Maze --seed -3",                 // negative seed
      "sim Orvan_Demo_Maze --seed 12ab",               // not a number
      "sim Orvan_Demo_Maze --max-time 0",              // no time to run
      "sim Orvan_Demo_Maze --max-time soon",           // not a number
      "sim Orvan_Demo_Maze --events",                  // option without its value
      "sim Orvan_Demo_Maze --speed 3",                 // unknown option
      "check",                                         // nothing to check
      "frobnicate",                                    // unknown command
  };
  for (const std::string& args : bad) {
    Result r = Orvan(args);
    // Exit code 2 is kept for wrong usage. Refused data gives 1 and a window that cannot open
    // gives 3, so a script can tell the three apart.
    EXPECT_EQ(r.rc, 2) << args << "\n" << r.err;
    EXPECT_NE(r.err.find("usage: orvan"), std::string::npos) << args << "\n" << r.err;
    // Usage goes to the error stream alone; a caller that reads standard output must not take it
    // for a result.
    EXPECT_EQ(r.out, "") << args;
  }
}

TEST(OrvanCommand, WithoutADisplayTheClientSaysSoInOneLineAndPointsToTheSimulator) {
  // No display and no driver asked for: the window cannot open, whether or not this build has
  // the windowed client, and the exit code (3) tells ./run to fall back to the headless run.
  auto run = [&](const std::string& args) {
    std::string saved[3];
    const char* names[3] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    // An empty saved string could mean unset or set to nothing. This flag keeps the two apart, so
    // that only variables that existed are put back.
    bool had[3];
    for (int i = 0; i < 3; ++i) {
      const char* v = std::getenv(names[i]);
      had[i] = v != nullptr;
      // The text is copied because the pointer from getenv may no longer be valid once the
      // environment is changed on the next line.
      if (v) saved[i] = v;
      unsetenv(names[i]);
    }
    Result r = Orvan(args);
    // The child process inherits this process's environment, so the variables are restored as soon
    // as it has finished; otherwise the tests that follow would run without the developer's
    // display settings.
    for (int i = 0; i < 3; ++i)
      if (had[i]) setenv(names[i], saved[i].c_str(), 1);
    return r;
  };
  Result none = run("");
  EXPECT_EQ(none.rc, 3);
  EXPECT_EQ(Lines(none.err).size(), 1u) << none.err;
  // ./run names the headless run it falls back to, and that one line says so.
  setenv("ORVAN_HEADLESS_FALLBACK", "orvan sim Orvan_Demo_Maze --bot auto", 1);
  Result fallback = run("");
  // Removed before the next run, so that the play command below is tested without a fallback
  // message to announce.
  unsetenv("ORVAN_HEADLESS_FALLBACK");
  EXPECT_EQ(fallback.rc, 3);
  ASSERT_EQ(Lines(fallback.err).size(), 1u) << fallback.err;
  EXPECT_NE(fallback.err.find("so the game runs headless instead: orvan sim Orvan_Demo_Maze --bot auto"), std::string::npos)
      << fallback.err;
  // Either wording is accepted, because a build without the windowed client fails for a different
  // reason than one that has it but finds no display.
  EXPECT_TRUE(fallback.err.find("no display") != std::string::npos || fallback.err.find("no windowed client") != std::string::npos)
      << fallback.err;

  Result play = run("play Orvan_Demo_Maze");
  EXPECT_EQ(play.rc, 3);
  EXPECT_TRUE(play.err.find("no display") != std::string::npos || play.err.find("no windowed client") != std::string::npos)
      << play.err;

  Result help = Orvan("--help");
  for (const char* cmd : {"sim", "levels", "check", "play"}) EXPECT_NE(help.out.find(cmd), std::string::npos) << cmd;
}

TEST(OrvanCommand, LevelsListsTheFourDemoLevelsWithTheirDescriptions) {
  Result r = Orvan("levels");
  ASSERT_EQ(r.rc, 0) << r.err;
  // The added space ends the name. Without it, a missing Orvan_Demo_Maze would still be found
  // inside Orvan_Demo_Maze_Loop.
  for (const std::string& l : kLevels) EXPECT_NE(r.out.find(l + " "), std::string::npos) << l << "\n" << r.out;
  EXPECT_NE(r.out.find("2 possible linear paths"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the path loops"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------- bad data

TEST(OrvanCheck, ShippedLevelsAndCataloguesAreClean) {
  std::string args = "check";
  for (const std::string& l : kLevels) args += " " + l;
  for (const char* db : {"ResourceDB", "TowerDB", "CreepDB", "DamageTableDB", "AbilityDB", "PerkDB", "FPSWeaponDB"})
    args += std::string(" DB_Orvan/") + db;
  Result r = Orvan(args);
  EXPECT_EQ(r.rc, 0) << r.out << r.err;
  // One line per argument: 4 levels and 7 catalogues make 11. Warnings do not change the exit code
  // but each adds a line, so this count is what would reveal one.
  EXPECT_EQ(Lines(r.out).size(), kLevels.size() + 7) << r.out;
}

TEST(OrvanCheck, EveryProblemIsReportedWithFileAndLocation) {
  struct Case {
    std::string file;
    std::vector<std::string> expected;  // one fragment per problem line, in any order
  };
  const std::vector<Case> cases = {
      {"broken_fields.json",
       {"/objects/0/components/0/playerLife", "/objects/1/components/0/type", "/objects/2/components/0/wpList/0"}},
      {"broken_syntax.json", {"line 3, column 3"}},
      {"broken_tower.json", {"/components/0/towerType", "/components/0/stats/0/damageMin"}},
      {"no_spawn_manager.json", {"no SpawnManager"}},
  };
  for (const Case& c : cases) {
    Result r = Orvan("check " + Data(c.file));
    EXPECT_EQ(r.rc, 1) << c.file;
    std::vector<std::string> lines = Lines(r.out);
    // The count and the fragments work together: broken_fields.json must give exactly 3 lines and
    // hold its 3 locations, so neither a missed problem nor an additional one passes.
    EXPECT_EQ(lines.size(), c.expected.size()) << c.file << "\n" << r.out;
    // rfind with position 0 can only match at the very start, which makes it a test that the line
    // begins with the file's path.
    for (const std::string& l : lines) EXPECT_EQ(l.rfind(Data(c.file) + ": ", 0), 0u) << l;
    for (const std::string& frag : c.expected)
      EXPECT_NE(r.out.find(frag), std::string::npos) << c.file << ": " << frag << "\n" << r.out;
  }
  // Several files at once: each is checked, good ones say so.
  Result both = Orvan("check " + Data("broken_fields.json") + " Orvan_Demo_Maze " + Data("absent.json"));
  // One bad argument is enough for exit code 1, though the good level between the two bad files
  // still gets its own ok line.
  EXPECT_EQ(both.rc, 1);
  EXPECT_NE(both.out.find("Orvan_Demo_Maze: ok"), std::string::npos) << both.out;
  EXPECT_NE(both.out.find(Data("absent.json") + ": file not found"), std::string::npos) << both.out;
}

// A copy of the shipped assets with one file changed: the game as a player who downloaded a
// broken catalogue or template would have it.
fs::path AssetsWith(const std::string& name, const std::string& resource, const std::string& from, const std::string& to) {
  fs::path dir = TempDir() / ("assets_" + name);
  // fs::copy throws when a target file already exists, so the remains of an earlier copy under
  // this name go first. Removing a folder that is not there is no error.
  fs::remove_all(dir);
  fs::copy(ORVAN_ASSET_DIR, dir, fs::copy_options::recursive);
  fs::path file = dir / "Resources" / (resource + ".json");
  std::string text = Slurp(file);
  size_t at = text.find(from);
  // ASSERT cannot be used in a function that returns a value. The failure is recorded here and the
  // check on the next line keeps replace from throwing on npos. Only the first occurrence is
  // changed.
  EXPECT_NE(at, std::string::npos) << resource << ": " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file before any orvan process reads it.
  std::ofstream(file, std::ios::trunc) << text;
  return dir;
}

TEST(OrvanSim, ALevelWhoseCataloguesOrTemplatesDoNotLoadIsRefusedByRunAndCheck) {
  struct Case {
    std::string name, resource, from, to;
    std::string where;  // the problem's place in the file
  };
  // The first four changes break the JSON itself: a leading zero, a missing colon, a doubled
  // comma, and 1e309, which is beyond the largest double of about 1.8e308. The last two still
  // parse. A misspelt key and a count outside 0 to 100 are found when the fields are read, so they
  // are located by a path instead of a line.
  const std::vector<Case> cases = {
      {"tower", "Towers/Cannon", R"("defaultHP": 60)", R"("defaultHP": 060)", "line 13, column 22: JSON syntax error"},
      {"shot", "Shots/Shell", R"("speed")", R"("speed" "speed")", "line "},
      {"catalogue", "DB_Orvan/TowerDB", R"("Towers/Wall",)", R"("Towers/Wall",,)", "line "},
      {"damage_table", "DB_Orvan/DamageTableDB", R"("ID": 1,)", R"("ID": 1e309,)", "line "},
      {"perks", "DB_Orvan/PerkDB", R"("perkList")", R"("perkLsit")", "/components/0/perkLsit"},
      {"split", "Creeps/Splitter", R"("spawnUponDestroyedCount": 3)", R"("spawnUponDestroyedCount": 2147483647)",
       "/components/0/spawnUponDestroyedCount: 2147483647 is not allowed here: the value must be from 0 to 100"},
  };
  for (const Case& c : cases) {
    fs::path assets = AssetsWith(c.name, c.resource, c.from, c.to);
    // This text is put in front of the command as a shell assignment. The quotes protect the path
    // and the trailing space separates it from the program.
    std::string env = "ORVAN_ASSETS='" + assets.string() + "' ";
    std::string file = (assets / "Resources" / (c.resource + ".json")).string();
    for (const char* level : {"Orvan_Demo_Maze", "Orvan_Demo_FixedPath"}) {
      SCOPED_TRACE(c.name + " in " + level);
      // Without towers, shots or perks the game would be another game: it is not played...
      Result sim = Orvan("sim " + std::string(level) + " --bot auto", env);
      EXPECT_EQ(sim.rc, 1) << sim.out << sim.err;
      // An outcome line would mean that the level had been played in spite of the broken file.
      EXPECT_EQ(sim.out.find("result="), std::string::npos) << sim.out;
      EXPECT_NE(sim.err.find(file + ": " + c.where), std::string::npos) << sim.err;
      // ... and the checker, which loads everything the level loads, says why.
      Result check = Orvan("check " + std::string(level), env);
      EXPECT_EQ(check.rc, 1) << check.out;
      EXPECT_EQ(check.out.find(": ok"), std::string::npos) << check.out;
      EXPECT_NE(check.out.find(file + ": " + c.where), std::string::npos) << check.out;
    }
  }
}

TEST(OrvanSim, LevelNamesThatCannotBeFilesAreRefusedNotFatal) {
  const std::string longName(300, 'L');
  for (const std::string& cmd : {"sim " + longName, "check " + longName}) {
    Result r = Orvan(cmd);
    EXPECT_EQ(r.rc, 1) << cmd.substr(0, 10) << "\n" << r.err;
    // Both streams are joined because sim reports problems on standard error and check reports
    // them on standard output.
    EXPECT_NE((r.out + r.err).find("a name may have at most 200"), std::string::npos) << r.out << r.err;
  }
  // A link loop in the folder the game runs in, as a level name and as a file.
  fs::path dir = TempDir() / "loops";
  fs::create_directories(dir);
  // create_symlink fails if the name is taken, and remove deletes the link itself without
  // following it, so links left by an earlier run are cleared first.
  fs::remove(dir / "Loop");
  fs::remove(dir / "Pool");
  fs::create_symlink("Pool", dir / "Loop");
  fs::create_symlink("Loop", dir / "Pool");
  for (const char* args : {"sim Loop", "sim ./Loop", "check Loop", "sim /dev/zero", "check /dev/zero"}) {
    // The command changes into the folder first, so that the bare name Loop can be looked up
    // there. ORVAN_BINARY therefore has to be an absolute path.
    std::string cmd = "cd '" + dir.string() + "' && '" + ORVAN_BINARY + "' " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    // WEXITSTATUS has a meaning only after a normal exit. If orvan dies by a signal, the shell
    // normally exits with 128 plus the signal number, which the comparison with 1 then rejects.
    ASSERT_TRUE(WIFEXITED(status)) << args;
    EXPECT_EQ(WEXITSTATUS(status), 1) << args;
  }
  // The same loop among the levels: listed as a name, the real levels as before.
  fs::path assets = AssetsWith("loop", "Creeps/Walker", "Walker", "Walker");
  // Walker was replaced by Walker above, so this copy differs from the shipped assets only by
  // these two links. Each leads to the other, and opening either one can never reach a file.
  fs::create_symlink("Pool.json", assets / "scenes" / "Loop.json");
  fs::create_symlink("Loop.json", assets / "scenes" / "Pool.json");
  Result levels = Orvan("levels", "ORVAN_ASSETS='" + assets.string() + "' ");
  EXPECT_EQ(levels.rc, 0) << levels.err;
  for (const std::string& l : kLevels) EXPECT_NE(levels.out.find(l + " "), std::string::npos) << l << "\n" << levels.out;
}

TEST(OrvanSim, ValuesAFieldCannotMeanAreRefusedNamingTheField) {
  std::string maze = Slurp(std::string(ORVAN_ASSET_DIR) + "/scenes/Orvan_Demo_Maze.json");
  struct Case {
    std::string from, to, where;
  };
  // Several numbers are chosen to look valid once cut to 32 bits: 4294967323 is 2^32 + 27 and
  // would become layer 27, 4294967298 would become 2, and 18446744073709551615 would become -1. In
  // the platform case 400000 / 1.5 rounds to 266667 cells a side, far beyond the limit of 250000
  // in total.
  const std::vector<Case> cases = {
      {R"("playerLife": 20)", R"("playerLife": -1)", "/objects/16/components/0/playerLife: -1 is not allowed here"},
      {R"("count": 10, "interval": 1.2)", R"("count": 18446744073709551615, "interval": 1.2)",
       "/objects/15/components/0/waveList/8/subWaveList/0/count: whole number out of range"},
      {R"("count": 10, "interval": 1.2)", R"("count": -3, "interval": 1.2)",
       "/objects/15/components/0/waveList/8/subWaveList/0/count: -3 is not allowed here: the value must be at least 0"},
      {R"("layer": 27)", R"("layer": 4294967323)", "/objects/8/layer: expected a layer number from 0 to 31"},
      {R"("spawnMode": "WaveCleared")", R"("spawnMode": 4294967298)", "/objects/15/components/0/spawnMode: 4294967298 is not one of"},
      {R"("scale": [18, 1, 15])", R"("scale": [400000, 1, 400000])",
       "/objects/8/scale: the platform is 266667 x 266667 cells of 1.5 units; the largest platform has 250000 cells"},
      {R"("scale": [18, 1, 15])", R"("scale": [1e10, 1, 15])", "/objects/8/scale: the platform is"},
  };
  for (const Case& c : cases) {
    std::string text = maze;
    size_t at = text.find(c.from);
    // If the shipped level is edited so that this text disappears, the test stops here; otherwise
    // it would run an unchanged level. The expected paths hold list positions counted from 0, so
    // moving objects or waves also means updating them.
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, c.from.size(), c.to);
    fs::path file = TempDir() / "field.json";
    std::ofstream(file, std::ios::trunc) << text;
    Result sim = Orvan("sim " + file.string() + " --bot auto");
    EXPECT_EQ(sim.rc, 1) << c.to << "\n" << sim.out;
    EXPECT_NE(sim.err.find(file.string() + ": " + c.where), std::string::npos) << c.to << "\n" << sim.err;
  }
}

TEST(OrvanSim, BadLevelsAreRefusedNamingTheFile) {
  const std::vector<std::pair<std::string, size_t>> cases = {
      {Data("broken_fields.json"), 3}, {Data("broken_syntax.json"), 1}, {Data("no_spawn_manager.json"), 1},
      {Data("absent.json"), 1},        {"No_Such_Level", 1}};
  // The number is how many lines standard error must have. All 3 problems of broken_fields.json
  // are reported in one run, and each line has to name the level as it was given.
  for (auto& [level, problems] : cases) {
    Result r = Orvan("sim " + level + " --bot auto");
    EXPECT_EQ(r.rc, 1) << level << "\n" << r.err;
    EXPECT_EQ(r.out.find("result="), std::string::npos) << level;
    std::vector<std::string> lines = Lines(r.err);
    EXPECT_EQ(lines.size(), problems) << level << "\n" << r.err;
    for (const std::string& l : lines) EXPECT_NE(l.find(level), std::string::npos) << l;
  }
  // The level itself is good here. A trace file that cannot be created is enough to fail the
  // command, and the message must name it.
  Result r = Orvan("sim Orvan_Demo_Maze --events " + (TempDir() / "no/such/dir/trace.jsonl").string());
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("trace.jsonl"), std::string::npos) << r.err;
}

// ---------------------------------------------------------------- demo levels

TEST(OrvanSim, DemoLevelsAreLostWithoutTowersWonByTheBestBotAndSplitTheNovice) {
  int levelsPressingTheBest = 0;
  for (const std::string& level : kLevels) {
    int bestLostLife = 0, noviceWon = 0, noviceLost = 0;
    for (int seed = 1; seed <= 5; ++seed) {
      std::string args = "sim " + level + " --seed " + std::to_string(seed);
      Result none = Orvan(args + " --bot none");
      Outcome o;
      // Losing is a normal end: exit code 0 says that the simulation ran, and the winner is read
      // from the outcome line.
      ASSERT_EQ(none.rc, 0) << args << "\n" << none.err;
      ASSERT_TRUE(ParseOutcome(none.out, o)) << none.out;
      EXPECT_EQ(o.result, "lost") << args << " --bot none";
      EXPECT_EQ(o.life, 0);
      EXPECT_GE(o.total, 10) << level << " has too few waves";
      // The first waves teach: without a tower the level is lost in wave 3 or later.
      size_t started = 0;
      // Each comparison adds 0 or 1, so this counts the waves that began before the level was
      // lost.
      for (const std::string& l : Lines(none.out)) started += l.find(" started ") != std::string::npos;
      EXPECT_GE(started, 3u) << args << " --bot none\n" << none.out;

      Result best = Orvan(args + " --bot auto");
      ASSERT_EQ(best.rc, 0) << args << "\n" << best.err;
      ASSERT_TRUE(ParseOutcome(best.out, o)) << best.out;
      EXPECT_EQ(o.result, "won") << args << " --bot auto\n" << best.out;
      EXPECT_EQ(o.cleared, o.total);
      // A win with 17 of 20 lives counts as pressed, a win with all 20 does not.
      if (o.life < StartingLife(best.out)) ++bestLostLife;
      // One started and one cleared line per wave, then the outcome.
      EXPECT_EQ(Lines(best.out).size(), static_cast<size_t>(2 * o.total + 1)) << best.out;

      Result novice = Orvan(args + " --bot novice");
      ASSERT_EQ(novice.rc, 0) << args << "\n" << novice.err;
      ASSERT_TRUE(ParseOutcome(novice.out, o)) << novice.out;
      (o.result == "won" ? noviceWon : noviceLost) += 1;
    }
    // Three of the five seeds are enough for a level to count, which leaves room for a lucky run
    // or two.
    if (bestLostLife >= 3) ++levelsPressingTheBest;
    EXPECT_GT(noviceWon, 0) << level << ": a new player should win some of seeds 1-5";
    EXPECT_GT(noviceLost, 0) << level << ": a new player should lose some of seeds 1-5";
  }
  EXPECT_GE(levelsPressingTheBest, 3) << "the capable bot should lose some life on most seeds of three levels";
}

TEST(OrvanSim, MaxTimeEndsARunAsTimeout) {
  Result r = Orvan("sim Orvan_Demo_Maze --bot auto --max-time 30");
  ASSERT_EQ(r.rc, 0) << r.err;
  Outcome o;
  ASSERT_TRUE(ParseOutcome(r.out, o)) << r.out;
  EXPECT_EQ(o.result, "timeout");
  // The outcome prints the time with one decimal, so the comparison needs a small tolerance.
  EXPECT_NEAR(o.time, 30.0, 0.1);
}

TEST(OrvanSim, EventTraceIsByteIdenticalForTheSameArgumentsAndDiffersBySeed) {
  auto trace = [](const std::string& name, int seed) {
    fs::path p = TempDir() / name;
    Result r = Orvan("sim Orvan_Demo_Maze --bot auto --seed " + std::to_string(seed) + " --events " + p.string());
    EXPECT_EQ(r.rc, 0) << r.err;
    // Each call writes to its own name, so the files remain side by side in the temporary folder
    // for comparison.
    return Slurp(p);
  };
  std::string a = trace("a.jsonl", 3), b = trace("b.jsonl", 3), c = trace("c.jsonl", 4);
  // Two empty files would be identical too, so the equality below proves something only after this
  // check.
  ASSERT_FALSE(a.empty());
  EXPECT_TRUE(a == b) << "same arguments, different event files";
  EXPECT_FALSE(a == c) << "seeds 3 and 4 gave the same game";

  // Every line is one JSON object with time, frame, event and payload; the level's events are there.
  static const std::regex line(R"(^\{"t":\d+\.\d{3},"frame":\d+,"event":"[A-Za-z]+","data":\{.*\}\}$)");
  std::vector<std::string> lines = Lines(a);
  for (const std::string& l : lines) ASSERT_TRUE(std::regex_match(l, line)) << l;
  for (const char* ev : {"onNewWaveE", "onWaveClearedE", "onTowerConstructedE", "onUnitDamagedE", "onCreepDestroyedE",
                         "onResourceE", "onPathChangedE", "onGameOverE"})
    EXPECT_NE(a.find(std::string("\"event\":\"") + ev + "\""), std::string::npos) << ev;
  EXPECT_NE(a.find("\"event\":\"onGameOverE\",\"data\":{\"won\":true}"), std::string::npos);
}

TEST(OrvanSim, TheTraceSaysWhatHappenedToWhomAndByHowMuch) {
  fs::path p = TempDir() / "readable.jsonl";
  Result r = Orvan("sim Orvan_Demo_Maze_Terrain --bot auto --seed 2 --events " + p.string());
  ASSERT_EQ(r.rc, 0) << r.err;
  // Cannon#3 fits; a bare number, or a name ending in #0, does not.
  static const std::regex name(R"(^[A-Za-z][A-Za-z ]*#[1-9]\d*$)");
  std::map<long, std::string> timeOfFrame;
  std::vector<int> total;
  std::set<std::string> released, applied;
  std::map<std::string, double> hp;
  int hits = 0, ended = 0, targets = 0;
  // Lines are taken in file order, and the sets and maps above hold only what came earlier. An
  // effect that ended before it was applied would therefore fail.
  for (const std::string& l : Lines(Slurp(p))) {
    nlohmann::json j = nlohmann::json::parse(l);
    const std::string ev = j["event"];
    const nlohmann::json& d = j["data"];
    // One time per frame, the frame's own.
    auto [at, fresh] = timeOfFrame.try_emplace(j["frame"].get<long>(), l.substr(5, l.find(',') - 5));
    // The line starts with the five characters {"t": so the text from there to the first comma is
    // the time, such as 1.250. The first line of a frame stores it and later ones must repeat it
    // exactly.
    EXPECT_EQ(at->second, l.substr(5, l.find(',') - 5)) << l;
    // Units by template name and number, never by object id (a catalogue item keeps its
    // catalogue id beside its name: abilities and perks are data, not scene objects).
    EXPECT_FALSE(d.contains("id") && !d.contains("item")) << l;
    for (const char* k : {"unit", "by", "target"})
      if (d.contains(k) && !d[k].is_null()) {
        // A key may be present with null, for instance when there is no target; the condition
        // above skips it, since reading null as a string would throw.
        EXPECT_TRUE(std::regex_match(d[k].get<std::string>(), name)) << l;
      }
    if (ev == "onCreepReleasedE") {
      EXPECT_EQ(d["unit"].get<std::string>().rfind(d["template"].get<std::string>() + "#", 0), 0u) << l;
      EXPECT_GE(d["wave"].get<int>(), 1);
      EXPECT_GE(d["subWave"].get<int>(), 1);
      released.insert(d["unit"]);
    } else if (ev == "onUnitDamagedE") {
      ++hits;
      // What is left is what there was less the damage (within a frame: no healing between).
      const std::string u = d["unit"].get<std::string>() + "@" + std::to_string(j["frame"].get<long>());
      double left = d["hp"].get<double>();
      // The first hit on a unit in a frame only stores its hp. If that left 30, a second hit of 12
      // in the same frame must leave 18. The frame number in the key makes the next frame start
      // afresh.
      if (hp.contains(u)) { EXPECT_NEAR(hp[u] - d["hpDamage"].get<double>(), left, 0.002) << l; }
      hp[u] = left;
    } else if (ev == "onResourceE") {
      std::vector<int> values = d["values"], now = d["total"];
      if (!total.empty()) {
        ASSERT_EQ(now.size(), total.size()) << l;
        // Totals stop at zero: 50 with a change of -80 must give 0, not -30. The first resource
        // event has nothing to compare with and only sets the starting point.
        for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], std::max(0, total[i] + values[i])) << l;
      }
      total = now;
    } else if (ev == "onEffectAppliedE") {
      applied.insert(d["unit"].get<std::string>() + "/" + d["effect"].get<std::string>());
    } else if (ev == "onEffectEndedE") {
      ++ended;
      // Entries are not taken out of the set, so an effect may be renewed or end several times;
      // what is checked is that it was applied to this unit at some point before.
      EXPECT_TRUE(applied.contains(d["unit"].get<std::string>() + "/" + d["effect"].get<std::string>())) << l;
    } else if (ev == "onTargetChangedE") {
      ++targets;
    } else if (ev == "onCreepDestroyedE" && !released.contains(d["unit"])) {
      // A creep that was not released came out of another one dying.
      EXPECT_NE(d["unit"].get<std::string>().find("Split"), std::string::npos) << l;
    }
  }
  // The checks in the loop sit inside branches and would pass on a trace without those events.
  // These minimums prove that the branches were reached often enough to mean something.
  EXPECT_GT(released.size(), 100u);
  EXPECT_GT(hits, 1000);
  EXPECT_GT(ended, 10);
  EXPECT_GT(targets, 100);
  EXPECT_FALSE(total.empty());
}

}  // namespace
