// Runs the built orvan executable as a player or a CI job would, for the end-to-end tests:
// its exit code and what it printed on each stream.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/common/scratch_dir.h"

namespace orvtest {

struct CommandResult {
  int rc = -1;
  std::string out, err;
};

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A folder of this test process's own, made on first use and removed when the process ends.
inline std::filesystem::path TempDir() { return ScratchDir("orvan_test_"); }

// `args` as a shell would split them; `env` ("NAME='value' ...") set for this run only.
inline CommandResult Orvan(const std::string& args, const std::string& env = "") {
  static int n = 0;
  std::filesystem::path out = TempDir() / ("out" + std::to_string(n)), err = TempDir() / ("err" + std::to_string(n));
  ++n;
  std::string cmd = env + (env.empty() ? "'" : " '") + ORVAN_BINARY + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
  int status = std::system(cmd.c_str());
  CommandResult r;
  r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

// The non-empty lines of `text`.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream ss(text);
  for (std::string l; std::getline(ss, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

}  // namespace orvtest
