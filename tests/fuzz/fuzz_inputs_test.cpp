// Every input kept for the fuzz targets, run through its target in this build: the reproducers
// of faults found so far (fuzz/regressions) and the seeds (fuzz/corpus). A target stops the
// test binary when it finds a fault, naming it; here a clean pass is the expectation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/targets.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Inputs(const std::string& kind, const std::string& target) {
  std::vector<fs::path> out;
  fs::path dir = fs::path(ORVAN_FUZZ_DIR) / kind / target;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->is_regular_file()) out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void RunAll(const std::string& kind) {
  for (const orvan::fuzz::TargetInfo& t : orvan::fuzz::Targets()) {
    for (const fs::path& p : Inputs(kind, t.folder())) {
      SCOPED_TRACE(p.string());
      std::string b = Bytes(p);
      t.run(reinterpret_cast<const uint8_t*>(b.data()), b.size());
    }
  }
}

TEST(FuzzInputs, EveryTargetHasSeedsAndRegressionsAreKept) {
  for (const orvan::fuzz::TargetInfo& t : orvan::fuzz::Targets()) EXPECT_FALSE(Inputs("corpus", t.folder()).empty()) << t.name;
  for (const char* t : {"scene", "template", "prefs_bytes", "prefs_sql", "command"})
    EXPECT_FALSE(Inputs("regressions", t).empty()) << t;
}

TEST(FuzzInputs, RegressionsAreRefusedOrPlayed) { RunAll("regressions"); }

TEST(FuzzInputs, SeedsAreRefusedOrPlayed) { RunAll("corpus"); }

}  // namespace
