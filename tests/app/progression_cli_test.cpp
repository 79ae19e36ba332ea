// Progression end to end, in separate processes as a player meets it: perks bought in the shop
// are stored, come back in the next run's level without payment, and never leak into a
// simulation that was not asked to use them; the shipped catalogues hold what the demo needs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/common/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Both output streams end up in out, in contrast to the shared helper of the other command tests,
// so messages and errors are searched in one text.
struct Result {
  int rc = -1;
  std::string out;
};

// The folder is made on the first call and kept for the whole process, so every orvan run sees the
// same home and the same files.
fs::path Dir() {
  static fs::path d = [] {
    fs::path p = orvtest::ScratchDir("orvan_progression_cli_");
    fs::create_directories(p / "home");
    return p;
  }();
  return d;
}

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Runs orvan with a home of its own, so the player's real preferences are never touched.
Result Orvan(const std::string& args) {
  fs::path out = Dir() / "out";
  // XDG_DATA_HOME takes precedence over the home folder for user data, so replacing HOME alone
  // would not be enough to redirect the default store.
  std::string cmd = "env -u XDG_DATA_HOME HOME='" + (Dir() / "home").string() + "' '" + ORVAN_BINARY + "' " + args +
                    " >'" + out.string() + "' 2>&1";
  int status = std::system(cmd.c_str());
  // A death by signal becomes 128 plus its number, as a shell would report it, and so cannot be
  // mistaken for one of orvan's own codes.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), Slurp(out)};
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// With exceptions turned off, a file that is missing or malformed gives a discarded value here and
// does not throw from the parser.
json Load(const std::string& rel) {
  std::ifstream f(std::string(ORVAN_ASSET_DIR) + "/" + rel);
  return json::parse(f, nullptr, false);
}

TEST(ProgressionCommand, PerksBoughtInOneProcessAreAppliedFreeInTheNext) {
  std::string prefs = (Dir() / "prefs.sqlite").string();
  std::string p = " --prefs '" + prefs + "'";
  // Perk 1 needs another perk first, so it is refused with code 1. The list after the next
  // purchase shows 1 point, which proves that the refused attempt stored nothing.
  Result r = Orvan("perks buy 1" + p);
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.out.find("Require: Gunnery Drills"), std::string::npos) << r.out;
  r = Orvan("perks buy 0" + p);
  ASSERT_EQ(r.rc, 0) << r.out;
  r = Orvan("perks list" + p);
  EXPECT_NE(r.out.find("perk points: 1"), std::string::npos) << r.out;
  // The column padding is part of the expected text, so a change to the table's layout must be
  // made here too.
  EXPECT_NE(r.out.find("Cannon Rifling         80 Gold                  available"), std::string::npos) << r.out;

  // A run that uses the file re-applies the perk at its start, before anything is bought.
  std::string events = (Dir() / "ev.jsonl").string();
  // The none bot runs for just 5 seconds and buys nothing itself, so a purchase event in this
  // trace can come only from the stored file.
  r = Orvan("sim Orvan_Demo_Maze --bot none --max-time 5 --events '" + events + "'" + p);
  ASSERT_EQ(r.rc, 0) << r.out;
  std::string trace = Slurp(events);
  EXPECT_NE(trace.find(R"("t":0.000,"frame":0,"event":"onPerkPurchasedE","data":{"item":"Gunnery Drills","id":0})"),
            std::string::npos)
      << trace.substr(0, 400);
  // A run that does not name a file keeps its perks in memory: the player's store is not made.
  r = Orvan("sim Orvan_Demo_Maze --bot none --max-time 5 --events '" + events + "'");
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(Count(Slurp(events), "onPerkPurchasedE"), 0);
  // This is the default place under the private home. It would exist if the run without --prefs
  // had written its perks to disk.
  EXPECT_FALSE(fs::exists(Dir() / "home" / ".local" / "share" / "orvan" / "prefs.sqlite"));

  r = Orvan("perks clear" + p);
  ASSERT_EQ(r.rc, 0) << r.out;
  r = Orvan("perks" + p);
  EXPECT_NE(r.out.find("perk points: 0"), std::string::npos) << r.out;
  // A missing number and an unknown action are usage errors with code 2, unlike the purchase
  // refused with code 1 above.
  EXPECT_EQ(Orvan("perks buy" + p).rc, 2);
  EXPECT_EQ(Orvan("perks sell 3" + p).rc, 2);
}

TEST(ProgressionCommand, TheBestBotBuysPerksAndUsesAbilitiesThroughTheSelection) {
  int perks = 0, abilities = 0;
  std::set<std::string> used, bought;
  for (const char* level : {"Orvan_Demo_Maze", "Orvan_Demo_Maze_Terrain"}) {
    // Both levels write to the same file; each trace is read completely before the next run
    // replaces it.
    std::string events = (Dir() / "auto.jsonl").string();
    Result r = Orvan(std::string("sim ") + level + " --seed 1 --bot auto --events '" + events + "'");
    ASSERT_EQ(r.rc, 0) << r.out;
    std::istringstream lines(Slurp(events));
    for (std::string l; std::getline(lines, l);) {
      json j = json::parse(l);
      if (j["event"] == "onPerkPurchasedE") {
        ++perks;
        bought.insert(j["data"]["item"].get<std::string>());
      }
      if (j["event"] == "onAbilityActivatedE") {
        ++abilities;
        used.insert(j["data"]["item"].get<std::string>());
      }
    }
  }
  EXPECT_GE(perks, 1);
  // It chooses: the first affordable perk of the list is not worth its price to it.
  EXPECT_FALSE(bought.count("Gunnery Drills")) << ::testing::PrintToString(bought);
  EXPECT_GE(abilities, 10);
  EXPECT_GE(used.size(), 3u);  // area, single-unit and whole-map abilities
}

TEST(ProgressionCatalogues, CoverEveryPerkKindAndAbilityModeAndTheLevelsOfferThem) {
  json perks = Load("Resources/DB_Orvan/PerkDB.json")["components"][0]["perkList"];
  json abilities = Load("Resources/DB_Orvan/AbilityDB.json")["components"][0]["abilityList"];
  ASSERT_TRUE(perks.is_array() && abilities.is_array());
  std::set<std::string> types;
  std::map<int, std::vector<int>> prereq;
  bool repeatable = false, byLevel = false, byWave = false, byPoints = false;
  // Each default is the value that does not count, so a perk that leaves a key out cannot set its
  // flag. The flags gather over the whole list: one perk of each kind is enough.
  for (const json& p : perks) {
    types.insert(p["type"].get<std::string>());
    prereq[p["ID"]] = p.value("prereq", std::vector<int>{});
    repeatable |= p.value("repeatable", false);
    byLevel |= p.value("minLevel", 1) > 1;
    byWave |= p.value("minWave", 0) > 1;
    byPoints |= p.value("minPerkPoint", 0) > 0;
  }
  EXPECT_EQ(types.size(), 23u);
  EXPECT_TRUE(repeatable && byLevel && byWave && byPoints);
  bool twoDeep = false;
  // Looks for a chain of three: if C needs B and B needs A, then the entry of B is not empty and C
  // proves the depth. Looking up an unknown ID adds an empty entry, which does not disturb the
  // iteration of a std::map.
  for (auto& [id, req] : prereq)
    for (int r : req)
      if (!prereq[r].empty()) twoDeep = true;
  EXPECT_TRUE(twoDeep);

  EXPECT_GE(abilities.size(), 5u);
  bool point = false, hostileUnit = false, friendlyUnit = false, wholeMap = false, limited = false;
  for (const json& a : abilities) {
    // The defaults matter: an ability with neither key asks for a target and is not limited to one
    // unit, so it counts as aimed at a point.
    bool select = a.value("requireTargetSelection", true), single = a.value("singleUnitTargeting", false);
    point |= select && !single;
    hostileUnit |= select && single && a.value("targetType", "Hostile") == "Hostile";
    friendlyUnit |= select && single && a.value("targetType", "Hostile") == "Friendly";
    wholeMap |= !select;
    limited |= a.value("maxUseCount", -1) > 0;
    for (const char* t : {"effectObj", "indicator"})
      if (a.contains(t)) {
        // Paths in the catalogue are relative to Resources and have no extension, so both are
        // added before looking for the file.
        EXPECT_TRUE(fs::exists(std::string(ORVAN_ASSET_DIR) + "/Resources/" + a[t].get<std::string>() + ".json")) << a[t];
      }
  }
  EXPECT_TRUE(point && hostileUnit && friendlyUnit && wholeMap && limited);

  int saving = 0;
  for (const char* level : {"Orvan_Demo_FixedPath", "Orvan_Demo_Maze", "Orvan_Demo_Maze_Loop", "Orvan_Demo_Maze_Terrain"}) {
    bool perk = false, ability = false;
    json scene = Load(std::string("scenes/") + level + ".json");
    for (const json& o : scene["objects"])
      for (const json& c : o.value("components", json::array())) {
        if (c["type"] == "PerkManager") {
          perk = true;
          // Only levels that both load and save count, since perks carried from one run to the
          // next need both; at least two of the four must do so.
          if (c.value("enableLoad", false) && c.value("enableSave", false)) ++saving;
        }
        if (c["type"] == "AbilityManager") {
          ability = true;
          EXPECT_TRUE(fs::exists(std::string(ORVAN_ASSET_DIR) + "/Resources/" + c["defaultIndicator"].get<std::string>() + ".json"));
        }
      }
    EXPECT_TRUE(perk && ability) << level;
  }
  EXPECT_GE(saving, 2);
}

}  // namespace
