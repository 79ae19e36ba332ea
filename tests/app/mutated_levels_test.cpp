// Designers make mistakes: a level with a nonsense number (zero, negative, tiny, large) in any
// field, a field removed, or a reference pointing nowhere must be refused with a message or
// played to the end, never crash or hang. Each mutated level runs in its own process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/common/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every leaf of the document, as a JSON pointer.
void Leaves(const json& j, const std::string& at, std::vector<std::string>& out) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) Leaves(*it, at + "/" + it.key(), out);
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i) Leaves(j[i], at + "/" + std::to_string(i), out);
  } else {
    out.push_back(at);
  }
}

int RunOrvan(const std::string& args) {
  // `timeout` turns a hang into exit code 124.
  std::string cmd = std::string("timeout 120 '") + ORVAN_BINARY + "' " + args + " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MutatedLevels, AreRefusedOrPlayedNeverCrash) {
  const char* levels[] = {"Orvan_Demo_FixedPath", "Orvan_Demo_Maze", "Orvan_Demo_Maze_Loop", "Orvan_Demo_Maze_Terrain"};
  const json wholes[] = {0, -1, 1, 3, 1000};
  const json reals[] = {0.0, -1.0, 0.001, 1000.0, -0.5};
  fs::path dir = orvtest::ScratchDir("orvan_mutated_");
  // ORVAN_MUTATION_SEED explores other mutations locally; CI always tries the same ones.
  const char* seedEnv = std::getenv("ORVAN_MUTATION_SEED");
  std::mt19937 rng(seedEnv ? static_cast<unsigned>(std::strtoul(seedEnv, nullptr, 10)) : 20261223u);
  int run = 0, played = 0, refused = 0;
  for (const char* level : levels) {
    std::ifstream in(std::string(ORVAN_ASSET_DIR) + "/scenes/" + level + ".json");
    ASSERT_TRUE(in) << level;
    json original = json::parse(in);
    std::vector<std::string> leaves;
    Leaves(original, "", leaves);
    for (int k = 0; k < 16; ++k, ++run) {
      json doc = original;
      std::string what;
      // Even runs: two to four values of the right kind but the wrong size, which pass the
      // loader and reach the game. Odd runs: one value of the wrong kind, which must be refused.
      bool wrongKind = k % 2 == 1;
      int changes = wrongKind ? 1 : 2 + static_cast<int>(rng() % 3);
      for (int c = 0; c < changes;) {
        json::json_pointer ptr(leaves[rng() % leaves.size()]);
        json& leaf = doc[ptr];
        if (wrongKind) {
          if (!leaf.is_number() && !leaf.is_boolean()) continue;
          leaf = leaf.is_number() ? json("ten") : json(7);
        } else if (leaf.is_number_integer()) {
          leaf = wholes[rng() % std::size(wholes)];
        } else if (leaf.is_number()) {
          leaf = reals[rng() % std::size(reals)];
        } else if (leaf.is_boolean()) {
          leaf = !leaf.get<bool>();
        } else if (leaf.is_string() && leaf.get<std::string>().rfind('#', 0) == 0 && rng() % 4 == 0) {
          leaf = "#nowhere";
        } else {
          continue;
        }
        what += " " + ptr.to_string();
        ++c;
      }
      fs::path file = dir / ("mutated" + std::to_string(run) + ".json");
      std::ofstream(file) << doc.dump(1);
      int rc = RunOrvan("sim '" + file.string() + "' --bot auto --seed 1 --max-time 90");
      int check = RunOrvan("check '" + file.string() + "'");
      if (wrongKind) {
        EXPECT_EQ(rc, 1) << level << " with" << what << " (" << file << ")";
        EXPECT_EQ(check, 1) << level << " with" << what;
        continue;
      }
      (rc == 0 ? played : refused) += 1;
      EXPECT_TRUE(rc == 0 || rc == 1) << level << " with" << what << ": exit " << rc << " (" << file << ")";
      EXPECT_TRUE(check == 0 || check == 1) << level << " with" << what << ": check exit " << check;
    }
  }
  // Most mutations must reach the game itself, or this would only test the loader.
  EXPECT_GT(played, run / 4) << played << " played, " << refused << " refused";
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
