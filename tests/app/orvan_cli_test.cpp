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

std::string Data(const std::string& name) { return std::string(ORVAN_TEST_DATA) + "/" + name; }

const std::vector<std::string> kLevels = {"Orvan_Demo_FixedPath", "Orvan_Demo_Maze", "Orvan_Demo_Maze_Loop",
                                          "Orvan_Demo_Maze_Terrain"};

struct Outcome {
  std::string result;
  int cleared = 0, total = 0, life = 0;
  double time = 0;
};

// The last line of a run: "result=won waves=10/10 life=17 time=412.3".
bool ParseOutcome(const std::string& out, Outcome& o) {
  std::vector<std::string> lines = Lines(out);
  if (lines.empty()) return false;
  static const std::regex re(R"(^result=(won|lost|timeout) waves=(\d+)/(\d+) life=(\d+) time=(\d+\.\d)$)");
  std::smatch m;
  if (!std::regex_match(lines.back(), m, re)) return false;
  o.result = m[1];
  o.cleared = std::stoi(m[2]);
  o.total = std::stoi(m[3]);
  o.life = std::stoi(m[4]);
  o.time = std::stod(m[5]);
  return true;
}

int StartingLife(const std::string& out) {
  // The first wave line shows the life the level starts with.
  static const std::regex re(R"(life=\s*(\d+))");
  std::smatch m;
  return std::regex_search(out, m, re) ? std::stoi(m[1]) : -1;
}

// ---------------------------------------------------------------- arguments

TEST(OrvanCommand, BadArgumentsGiveUsageAndNonZeroExit) {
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
    EXPECT_EQ(r.rc, 2) << args << "\n" << r.err;
    EXPECT_NE(r.err.find("usage: orvan"), std::string::npos) << args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << args;
  }
}

TEST(OrvanCommand, WithoutADisplayTheClientSaysSoInOneLineAndPointsToTheSimulator) {
  // No display and no driver asked for: the window cannot open, whether or not this build has
  // the windowed client, and the exit code (3) tells ./run to fall back to the headless run.
  auto run = [&](const std::string& args) {
    std::string saved[3];
    const char* names[3] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    bool had[3];
    for (int i = 0; i < 3; ++i) {
      const char* v = std::getenv(names[i]);
      had[i] = v != nullptr;
      if (v) saved[i] = v;
      unsetenv(names[i]);
    }
    Result r = Orvan(args);
    for (int i = 0; i < 3; ++i)
      if (had[i]) setenv(names[i], saved[i].c_str(), 1);
    return r;
  };
  Result none = run("");
  EXPECT_EQ(none.rc, 3);
  EXPECT_EQ(Lines(none.err).size(), 1u) << none.err;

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
    EXPECT_EQ(lines.size(), c.expected.size()) << c.file << "\n" << r.out;
    for (const std::string& l : lines) EXPECT_EQ(l.rfind(Data(c.file) + ": ", 0), 0u) << l;
    for (const std::string& frag : c.expected)
      EXPECT_NE(r.out.find(frag), std::string::npos) << c.file << ": " << frag << "\n" << r.out;
  }
  // Several files at once: each is checked, good ones say so.
  Result both = Orvan("check " + Data("broken_fields.json") + " Orvan_Demo_Maze " + Data("absent.json"));
  EXPECT_EQ(both.rc, 1);
  EXPECT_NE(both.out.find("Orvan_Demo_Maze: ok"), std::string::npos) << both.out;
  EXPECT_NE(both.out.find(Data("absent.json") + ": file not found"), std::string::npos) << both.out;
}

TEST(OrvanSim, BadLevelsAreRefusedNamingTheFile) {
  const std::vector<std::pair<std::string, size_t>> cases = {
      {Data("broken_fields.json"), 3}, {Data("broken_syntax.json"), 1}, {Data("no_spawn_manager.json"), 1},
      {Data("absent.json"), 1},        {"No_Such_Level", 1}};
  for (auto& [level, problems] : cases) {
    Result r = Orvan("sim " + level + " --bot auto");
    EXPECT_EQ(r.rc, 1) << level << "\n" << r.err;
    EXPECT_EQ(r.out.find("result="), std::string::npos) << level;
    std::vector<std::string> lines = Lines(r.err);
    EXPECT_EQ(lines.size(), problems) << level << "\n" << r.err;
    for (const std::string& l : lines) EXPECT_NE(l.find(level), std::string::npos) << l;
  }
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
      ASSERT_EQ(none.rc, 0) << args << "\n" << none.err;
      ASSERT_TRUE(ParseOutcome(none.out, o)) << none.out;
      EXPECT_EQ(o.result, "lost") << args << " --bot none";
      EXPECT_EQ(o.life, 0);
      EXPECT_GE(o.total, 10) << level << " has too few waves";
      // The first waves teach: without a tower the level is lost in wave 3 or later.
      size_t started = 0;
      for (const std::string& l : Lines(none.out)) started += l.find(" started ") != std::string::npos;
      EXPECT_GE(started, 3u) << args << " --bot none\n" << none.out;

      Result best = Orvan(args + " --bot auto");
      ASSERT_EQ(best.rc, 0) << args << "\n" << best.err;
      ASSERT_TRUE(ParseOutcome(best.out, o)) << best.out;
      EXPECT_EQ(o.result, "won") << args << " --bot auto\n" << best.out;
      EXPECT_EQ(o.cleared, o.total);
      if (o.life < StartingLife(best.out)) ++bestLostLife;
      // One started and one cleared line per wave, then the outcome.
      EXPECT_EQ(Lines(best.out).size(), static_cast<size_t>(2 * o.total + 1)) << best.out;

      Result novice = Orvan(args + " --bot novice");
      ASSERT_EQ(novice.rc, 0) << args << "\n" << novice.err;
      ASSERT_TRUE(ParseOutcome(novice.out, o)) << novice.out;
      (o.result == "won" ? noviceWon : noviceLost) += 1;
    }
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
  EXPECT_NEAR(o.time, 30.0, 0.1);
}

TEST(OrvanSim, EventTraceIsByteIdenticalForTheSameArgumentsAndDiffersBySeed) {
  auto trace = [](const std::string& name, int seed) {
    fs::path p = TempDir() / name;
    Result r = Orvan("sim Orvan_Demo_Maze --bot auto --seed " + std::to_string(seed) + " --events " + p.string());
    EXPECT_EQ(r.rc, 0) << r.err;
    return Slurp(p);
  };
  std::string a = trace("a.jsonl", 3), b = trace("b.jsonl", 3), c = trace("c.jsonl", 4);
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
  static const std::regex name(R"(^[A-Za-z][A-Za-z ]*#[1-9]\d*$)");
  std::map<long, std::string> timeOfFrame;
  std::vector<int> total;
  std::set<std::string> released, applied;
  std::map<std::string, double> hp;
  int hits = 0, ended = 0, targets = 0;
  for (const std::string& l : Lines(Slurp(p))) {
    nlohmann::json j = nlohmann::json::parse(l);
    const std::string ev = j["event"];
    const nlohmann::json& d = j["data"];
    // One time per frame, the frame's own.
    auto [at, fresh] = timeOfFrame.try_emplace(j["frame"].get<long>(), l.substr(5, l.find(',') - 5));
    EXPECT_EQ(at->second, l.substr(5, l.find(',') - 5)) << l;
    // Units by template name and number, never by object id (a catalogue item keeps its
    // catalogue id beside its name: abilities and perks are data, not scene objects).
    EXPECT_FALSE(d.contains("id") && !d.contains("item")) << l;
    for (const char* k : {"unit", "by", "target"})
      if (d.contains(k) && !d[k].is_null()) EXPECT_TRUE(std::regex_match(d[k].get<std::string>(), name)) << l;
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
      if (hp.contains(u)) EXPECT_NEAR(hp[u] - d["hpDamage"].get<double>(), left, 0.002) << l;
      hp[u] = left;
    } else if (ev == "onResourceE") {
      std::vector<int> values = d["values"], now = d["total"];
      if (!total.empty()) {
        ASSERT_EQ(now.size(), total.size()) << l;
        for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], std::max(0, total[i] + values[i])) << l;
      }
      total = now;
    } else if (ev == "onEffectAppliedE") {
      applied.insert(d["unit"].get<std::string>() + "/" + d["effect"].get<std::string>());
    } else if (ev == "onEffectEndedE") {
      ++ended;
      EXPECT_TRUE(applied.contains(d["unit"].get<std::string>() + "/" + d["effect"].get<std::string>())) << l;
    } else if (ev == "onTargetChangedE") {
      ++targets;
    } else if (ev == "onCreepDestroyedE" && !released.contains(d["unit"])) {
      // A creep that was not released came out of another one dying.
      EXPECT_NE(d["unit"].get<std::string>().find("Split"), std::string::npos) << l;
    }
  }
  EXPECT_GT(released.size(), 100u);
  EXPECT_GT(hits, 1000);
  EXPECT_GT(ended, 10);
  EXPECT_GT(targets, 100);
  EXPECT_FALSE(total.empty());
}

}  // namespace
