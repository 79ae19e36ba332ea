// End-to-end tests of the balance lab and of the novice bot, through the built executable: the
// lab's records are the simulator's, run for run and whatever the number of workers; an
// interrupted lab keeps every record it finished; the novice never calls a wave early and
// never reroutes the creeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/common/orvan_command.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvtest::Lines;
using orvtest::Orvan;
using orvtest::Slurp;
using orvtest::TempDir;

// A line that is not valid JSON makes the parser throw, which fails the calling test.
std::vector<json> Records(const fs::path& file) {
  std::vector<json> out;
  for (const std::string& l : Lines(Slurp(file))) out.push_back(json::parse(l));
  return out;
}

// Works on its own copy. Wall time differs between two runs of the same seed, so it has to go
// before records are compared for equality.
json WithoutWallTime(json j) {
  j.erase("wall");
  return j;
}

// Rounds as the printed result line does, so 94.46 becomes 94.5 and the two can be compared as
// text.
std::string Fixed1(double t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", t);
  return buf;
}

// ---------------------------------------------------------------- the lab

TEST(OrvanLab, RecordsAreTheSimulatorsRunForRunWhateverTheWorkers) {
  // Two levels, three bots and three seeds make the 18 runs and the 6 sets expected below.
  const std::vector<std::string> levels = {"Orvan_Demo_Maze", "Orvan_Demo_FixedPath"};
  const std::vector<std::string> bots = {"none", "novice", "auto"};
  fs::path many = TempDir() / "lab_many", one = TempDir() / "lab_one";
  orvtest::CommandResult r =
      Orvan("lab Orvan_Demo_Maze Orvan_Demo_FixedPath --seeds 1-3 --bots none,novice,auto --jobs 4 --out " + many.string());
  ASSERT_EQ(r.rc, 0) << r.err;
  // The summary names every level and bot; the progress line ends at the total.
  for (const std::string& l : levels)
    for (const std::string& b : bots) {
      bool found = false;
      for (const std::string& line : Lines(r.out)) {
        char level[64], bot[16];
        int runs = 0;
        // A summary line counts only if a level, a bot and a number can all be read from it, which
        // passes over headings. The widths 63 and 15 leave room for the terminating zero, and the
        // buffers are compared only after all three conversions succeeded.
        found = found || (std::sscanf(line.c_str(), "%63s %15s %d", level, bot, &runs) == 3 && level == l && bot == b && runs == 3);
      }
      EXPECT_TRUE(found) << l << " " << b << "\n" << r.out;
    }
  EXPECT_NE(r.err.find("18/18 runs"), std::string::npos) << r.err;

  json manifest = json::parse(Slurp(many / "lab.json"));
  EXPECT_EQ(manifest["state"], "complete");
  EXPECT_EQ(manifest["runs"], 18);
  EXPECT_EQ(manifest["done"], 18);
  EXPECT_EQ(manifest["seeds"], "1-3");
  ASSERT_EQ(manifest["sets"].size(), 6u);

  // Leaves out --bots on purpose or not, the effect is that the default must cover the same three
  // bots, because each file of the first lab is looked up in this one too.
  orvtest::CommandResult serial =
      Orvan("lab Orvan_Demo_Maze Orvan_Demo_FixedPath --seeds 1-3 --jobs 1 --out " + one.string());
  ASSERT_EQ(serial.rc, 0) << serial.err;

  for (const json& set : manifest["sets"]) {
    const std::string file = set["file"];
    std::vector<json> recs = Records(many / file), serialRecs = Records(one / file);
    // Both sizes are settled before the loop indexes the two lists side by side.
    ASSERT_EQ(recs.size(), 3u) << file;
    ASSERT_EQ(serialRecs.size(), 3u) << file;
    for (size_t i = 0; i < recs.size(); ++i) {
      const json& rec = recs[i];
      const std::string level = rec["level"], bot = rec["bot"];
      const int seed = rec["seed"];
      // The range starts at 1, so record 0 holds seed 1. With four workers the runs may finish in
      // another order, and that must not show in the file.
      EXPECT_EQ(seed, static_cast<int>(i) + 1) << file << ": records in seed order";
      EXPECT_EQ(WithoutWallTime(rec), WithoutWallTime(serialRecs[i])) << file << " seed " << seed;

      const std::string args = "sim " + level + " --seed " + std::to_string(seed) + " --bot " + bot;
      orvtest::CommandResult alone = Orvan(args + " --result-json -");
      ASSERT_EQ(alone.rc, 0) << alone.err;
      // Together with the check above, this ties three results to each other: four workers, one
      // worker and the simulator run by itself.
      EXPECT_EQ(WithoutWallTime(json::parse(alone.out)), WithoutWallTime(rec)) << args;

      // The record says what the wave table says.
      orvtest::CommandResult table = Orvan(args);
      // The same run again without the JSON option, which prints the wave table to compare with
      // the record.
      ASSERT_EQ(table.rc, 0) << table.err;
      std::vector<std::string> lines = Lines(table.out);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), "result=" + rec["result"].get<std::string>() + " waves=" +
                                  std::to_string(rec["wavesCleared"].get<int>()) + "/" +
                                  std::to_string(rec["waveTotal"].get<int>()) + " life=" +
                                  std::to_string(rec["life"].get<int>()) + " time=" + Fixed1(rec["time"].get<double>()))
          << args;
      int clearedLines = 0;
      for (const std::string& l : lines) {
        // "wave  3/10 cleared  t=   94.5  life= 20  rsc=38,0  alive=12"
        int wave = 0, total = 0, life = 0;
        double t = 0;
        char rscText[64];
        // A space in the format matches any run of blanks, so padded columns still parse. The
        // resource list stops at the first character that is neither digit nor comma, giving 38,0
        // in the sample line. Lines of another shape, such as the final result, yield fewer than
        // five values and are skipped.
        if (std::sscanf(l.c_str(), "wave %d/%d cleared t= %lf life= %d rsc=%63[0-9,]", &wave, &total, &t, &life, rscText) != 5)
          continue;
        ++clearedLines;
        ASSERT_GE(wave, 1);
        // Waves are numbered from 1 and the array from 0, so wave 3 is element 2. The assertion
        // before it keeps a zero from wrapping around to a huge index.
        const json& w = rec["waves"][static_cast<size_t>(wave - 1)];
        EXPECT_EQ(w["life"], life) << args << ": " << l;
        std::string rsc;
        // Joins the amounts as the table prints them, so [38, 0] becomes 38,0.
        for (const json& v : w["rsc"]) rsc += (rsc.empty() ? "" : ",") + std::to_string(v.get<int>());
        EXPECT_EQ(rsc, rscText) << args << ": " << l;
      }
      // Without this count, a changed table format would match no line and the loop would pass
      // without comparing anything.
      EXPECT_EQ(clearedLines, rec["wavesCleared"].get<int>()) << args;
      int leaked = 0, lifeLost = 0;
      for (const json& w : rec["waves"]) {
        leaked += w["leaked"].get<int>();
        lifeLost += w["lifeLost"].get<int>();
      }
      if (rec["result"] == "won") {
        // A won run that starts with 20 lives and loses 3 over its waves must end with 17.
        EXPECT_EQ(rec["life"].get<int>(), rec["startLife"].get<int>() - lifeLost) << args;
      }
      // A creep that leaks costs at least one life on the whole, but may cost more.
      EXPECT_GE(lifeLost, leaked) << args;
      if (bot == "none") {
        EXPECT_EQ(rec["built"], json::object()) << args;
        EXPECT_EQ(rec["result"], "lost") << args;
        // Waves that never began have a null start. With ten waves of which six are null, the run
        // must have been lost in wave 4.
        EXPECT_EQ(rec["lostInWave"], static_cast<int>(rec["waves"].size()) -
                                         static_cast<int>(std::count_if(rec["waves"].begin(), rec["waves"].end(),
                                                                        [](const json& w) { return w["started"].is_null(); })))
            << args << ": lost in the last wave started";
      } else {
        EXPECT_FALSE(rec["built"].empty()) << args;
      }
    }
  }
}

// Exit code 2 stands for a malformed command and comes with the usage text. Exit code 1 stands for
// a well-formed command that cannot be carried out, and its message names the culprit.
TEST(OrvanLab, BadArgumentsAreRefusedBeforeAnythingRuns) {
  fs::path out = TempDir() / "lab_bad";
  const std::vector<std::pair<std::string, int>> cases = {
      {"lab", 2},                                              // no level
      {"lab Orvan_Demo_Maze --seeds 5-1", 2},                  // empty range
      {"lab Orvan_Demo_Maze --seeds 1-x", 2},                  // not a number
      {"lab Orvan_Demo_Maze --seeds ''", 2},                   // nothing
      {"lab Orvan_Demo_Maze --bots none,nobody", 2},           // unknown bot
      {"lab Orvan_Demo_Maze --jobs 0", 2},                     // no worker
      {"lab Orvan_Demo_Maze --out", 2},                        // option without its value
      {"lab No_Such_Level --seeds 1 --out " + out.string(), 1},  // a level that cannot be played
  };
  for (auto& [args, rc] : cases) {
    orvtest::CommandResult r = Orvan(args);
    EXPECT_EQ(r.rc, rc) << args << "\n" << r.err;
    if (rc == 2) {
      EXPECT_NE(r.err.find("usage: orvan lab"), std::string::npos) << args << "\n" << r.err;
    } else {
      EXPECT_NE(r.err.find("No_Such_Level"), std::string::npos) << r.err;
    }
    EXPECT_EQ(r.out, "") << args;
  }
  EXPECT_FALSE(fs::exists(out / "lab.json")) << "a refused lab writes nothing";

  // A folder that cannot be made.
  fs::path file = TempDir() / "a_file";
  // The temporary stream closes at the end of the statement, so the file exists before the command
  // runs. A folder cannot be created beneath a regular file, whatever the user's permissions.
  std::ofstream(file) << "x";
  orvtest::CommandResult r = Orvan("lab Orvan_Demo_Maze --seeds 1 --out " + (file / "sub").string());
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("a_file/sub"), std::string::npos) << r.err;
}

// Starts a long lab in a process group of its own, lets it write some records, then stops it
// the way a terminal's Ctrl-C does (the whole group) or as `kill -INT` does (the lab alone).
TEST(OrvanLab, InterruptedLabKeepsEveryFinishedRecordAndSaysSo) {
  for (bool wholeGroup : {true, false}) {
    SCOPED_TRACE(wholeGroup ? "Ctrl-C to the process group" : "SIGINT to the lab alone");
    fs::path dir = TempDir() / (wholeGroup ? "lab_int_group" : "lab_int_alone");
    fs::path err = TempDir() / (wholeGroup ? "lab_int_group.err" : "lab_int_alone.err");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Parent and child both set the group, so it exists before the signal is sent whichever of
      // them runs first. A group of its own also keeps the interrupt away from the test program.
      setpgid(0, 0);
      int devnull = open("/dev/null", O_WRONLY);
      int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(devnull, 1);
      dup2(errFd, 2);
      execl(ORVAN_BINARY, ORVAN_BINARY, "lab", "Orvan_Demo_Maze", "--seeds", "1-100000", "--bots", "novice", "--jobs",
            "2", "--out", dir.c_str(), static_cast<char*>(nullptr));
      // Reached only if the program could not be started. _exit skips the exit handlers and
      // buffered output copied from the test program, and 127 fails the exit code check below.
      _exit(127);
    }
    setpgid(pid, pid);
    fs::path records = dir / "Orvan_Demo_Maze.novice.jsonl";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    // Waits for three records so that there is something to keep. The deadline stops a stuck lab
    // from hanging the test, and the line count is checked again further down.
    while (Lines(Slurp(records)).size() < 3 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A negative process ID addresses the whole group, workers included.
    kill(wholeGroup ? -pid : pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the lab was killed instead of stopping";
    // 130 is the shell convention for an interrupt, 128 plus signal number 2. The lab must return
    // it by exiting normally, not by dying from the signal.
    EXPECT_EQ(WEXITSTATUS(status), 130);

    std::string text = Slurp(records);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "a record was cut short";
    std::vector<std::string> lines = Lines(text);
    EXPECT_GE(lines.size(), 3u);
    for (const std::string& l : lines) {
      // With exceptions turned off, a broken line gives a value that is not an object, so the
      // failure can show the line.
      json j = json::parse(l, nullptr, false);
      ASSERT_TRUE(j.is_object()) << l;
      EXPECT_TRUE(j["result"] == "won" || j["result"] == "lost") << l;
    }
    json manifest = json::parse(Slurp(dir / "lab.json"));
    EXPECT_EQ(manifest["state"], "interrupted");
    // The manifest has to agree with the file, including any records finished after the signal was
    // sent.
    EXPECT_EQ(manifest["done"].get<size_t>(), lines.size());
    std::string said = Slurp(err);
    EXPECT_NE(said.find("interrupted"), std::string::npos) << said;
    EXPECT_NE(said.find(std::to_string(lines.size()) + " of 100000 runs"), std::string::npos) << said;
    EXPECT_NE(said.find("kept"), std::string::npos) << said;
    // Every run ended with the lab (allow the system a moment to tear the last one down).
    for (int i = 0; i < 100 && kill(-pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(kill(-pid, 0), -1) << "a run outlived the lab";
  }
}

// ---------------------------------------------------------------- the novice

struct TraceFacts {
  int earlyCalls = 0;     // waves started before the waves before them were cleared
  float longestRoute = 0;  // over every platform crossing, relative to its first length
};

TraceFacts ReadTrace(const fs::path& file) {
  TraceFacts f;
  int clearedCount = 0;
  std::map<std::string, float> first;
  for (const std::string& l : Lines(Slurp(file))) {
    json e = json::parse(l);
    const std::string ev = e["event"];
    if (ev == "onWaveClearedE") ++clearedCount;
    // Depends on the events being in the order they happened. With two waves cleared, wave 3 is
    // next in turn, while wave 4 counts as early.
    if (ev == "onNewWaveE" && e["data"]["wave"].get<int>() > clearedCount + 1) ++f.earlyCalls;
    if (ev == "onPathChangedE") {
      std::string key = e["data"]["platform"].get<std::string>() + "/" + std::to_string(e["data"]["wp"].get<int>());
      float len = e["data"]["length"];
      // emplace leaves an existing entry alone, so the first length stays the reference for that
      // platform and wp. Lengths of 10 and then 15 give 1.5. A route that gets shorter does not
      // lower the maximum, which is at least 1 once a positive length was seen.
      first.emplace(key, len);
      f.longestRoute = std::max(f.longestRoute, len / first[key]);
    }
  }
  return f;
}

TEST(NoviceBot, NeverCallsAWaveEarlyNorReroutesTheCreeps) {
  // The capable bot on the same level does both, which shows the checks can see them.
  for (const char* bot : {"novice", "auto"}) {
    int early = 0;
    float longest = 0;
    for (int seed : {1, 2}) {
      fs::path trace = TempDir() / (std::string("novice_") + bot + std::to_string(seed) + ".jsonl");
      orvtest::CommandResult r =
          Orvan(std::string("sim Orvan_Demo_Maze --bot ") + bot + " --seed " + std::to_string(seed) + " --events " + trace.string());
      ASSERT_EQ(r.rc, 0) << r.err;
      TraceFacts f = ReadTrace(trace);
      early += f.earlyCalls;
      longest = std::max(longest, f.longestRoute);
    }
    if (std::string(bot) == "novice") {
      EXPECT_EQ(early, 0);
      // A trace without any path event would leave this at 0 and fail, so the novice's runs must
      // report their routes as well as keep them.
      EXPECT_FLOAT_EQ(longest, 1.0f) << "the novice lengthened a route";
    } else {
      // Early calls are summed and the route is the maximum over both seeds, so one seed may
      // supply the evidence for the two.
      EXPECT_GT(early, 0);
      EXPECT_GT(longest, 1.5f);
    }
  }
}

TEST(NoviceBot, PlaysEachSeedItsOwnWayAndTheSameWayAgain) {
  auto record = [](int seed) {
    orvtest::CommandResult r = Orvan("sim Orvan_Demo_FixedPath --bot novice --result-json - --seed " + std::to_string(seed));
    // A fatal assertion returns without a value and would not compile in a lambda that returns a
    // record.
    EXPECT_EQ(r.rc, 0) << r.err;
    return WithoutWallTime(json::parse(r.out));
  };
  json a = record(4), b = record(4), c = record(5);
  EXPECT_EQ(a, b);
  EXPECT_NE(a["waves"], c["waves"]);
  // Upgrades now and then, far fewer than new towers.
  int built = 0, upgraded = 0;
  // The second run of seed 4 is left out because it equals the first and would count the same
  // towers twice.
  for (const json& rec : {a, c}) {
    for (auto& [name, n] : rec["built"].items()) built += n.get<int>();
    for (auto& [name, n] : rec["upgraded"].items()) upgraded += n.get<int>();
  }
  EXPECT_GT(built, 0);
  // With 20 towers built, four upgrades pass, since 16 is below 20, and five do not.
  EXPECT_LT(upgraded * 4, built);
}

}  // namespace
