// Targets that play the game: a level file, a template or catalogue under a level, the command
// line, and an input script over a level.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command.h"
#include "app/sim.h"
#include "backends/headless/headless.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/targets.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace orvan::fuzz {

namespace {

// Five seconds of game time: a few hundred frames, enough for the first creeps to meet towers.
constexpr double kGameSeconds = 5;

struct SimRun {
  int rc = 0;
  std::string out, err;
  std::vector<std::string> errors;  // error lines of the game's log
};

SimRun Sim(app::SimOptions opt) {
  opt.bot = "auto";
  opt.maxTime = kGameSeconds;
  SimRun run;
  Capture out, err;
  {
    plat::LogCapture log;
    run.rc = app::RunSim(opt, out.file(), err.file());
    for (const plat::LogLine& l : log.Lines())
      if (l.level == plat::LogLevel::Error) run.errors.push_back(l.text);
  }
  run.out = out.Text();
  run.err = err.Text();
  return run;
}

// A run either refuses the level, saying why for each problem, or plays it without an error.
void ExpectRefusedOrPlayed(const SimRun& run, const std::string& level) {
  if (run.rc == 1) return ExpectProblemLines(run.err, level);
  if (run.rc != 0) Fail(level + ": orvan sim would exit with " + std::to_string(run.rc));
  if (!run.errors.empty()) Fail(level + ": played to the end after an error: " + run.errors.front());
  if (run.out.find("result=") == std::string::npos) Fail(level + ": played without a result line");
}

// Problems as records: a file name of any bytes (": x" too) is still a name.
void ExpectNamed(const std::vector<plat::Problem>& problems) {
  for (const plat::Problem& p : problems)
    if (p.file.empty() || p.message.empty()) Fail("a problem that names no file or says nothing: " + p.ToString());
}

}  // namespace

int Scene(const uint8_t* data, size_t size) {
  ResetWorld();
  app::SimOptions opt;
  opt.level = "fuzz_level.json";
  opt.levelText = std::string(reinterpret_cast<const char*>(data), size);
  ExpectRefusedOrPlayed(Sim(opt), opt.level);
  return 0;
}

// "LEVEL PATH\n<file>", optionally followed by more files as "\n@@ PATH\n<file>".
bool SplitTemplateInput(const std::string& text, std::string& level, std::vector<std::pair<std::string, std::string>>& files) {
  size_t eol = text.find('\n');
  size_t space = text.find(' ');
  if (eol == std::string::npos || space == std::string::npos || space > eol) return false;
  level = text.substr(0, space);
  std::string path = text.substr(space + 1, eol - space - 1);
  size_t at = eol + 1;
  while (true) {
    size_t next = text.find("\n@@ ", at);
    files.emplace_back(path, text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) return true;
    size_t nameEnd = text.find('\n', next + 4);
    if (nameEnd == std::string::npos) return true;
    path = text.substr(next + 4, nameEnd - next - 4);
    at = nameEnd + 1;
  }
}

int Template(const uint8_t* data, size_t size) {
  std::string level;
  std::vector<std::pair<std::string, std::string>> files;
  if (!SplitTemplateInput(std::string(reinterpret_cast<const char*>(data), size), level, files))
    return -1;  // not an input of this target
  auto provide = [&] {
    for (auto& [path, text] : files) plat::Resources::Provide(path, text);
  };

  // What `orvan check LEVEL` says...
  ResetWorld();
  provide();
  std::vector<std::string> checked;
  for (const plat::Problem& p : plat::Resources::Check(level)) checked.push_back(p.ToString());
  if (checked.empty()) checked = app::CheckLevelPlayable(level);

  // ... must be what `orvan sim LEVEL` finds.
  ResetWorld();
  provide();
  app::SimOptions opt;
  opt.level = level;
  SimRun run = Sim(opt);
  ExpectRefusedOrPlayed(run, level);
  // (The perk shop is a level with nothing to simulate: sim says so, and rightly.)
  const bool perkShop = run.err.find("is the perk shop, with nothing to play") != std::string::npos;
  if (checked.empty() && run.rc != 0 && !perkShop)
    Fail(level + ": orvan check says ok, orvan sim refuses it: " + run.err);
  if (!checked.empty() && run.rc == 0) Fail(level + ": orvan sim plays it, orvan check finds: " + checked.front());
  return 0;
}

// Loaded only: refused with each problem naming its file, or set up (every object started, the
// first frame run, which loads what the managers load) without an error in the log.
int SceneLoad(const uint8_t* data, size_t size) {
  ResetWorld();
  const std::string level = "fuzz_level.json";
  const std::string text(reinterpret_cast<const char*>(data), size);
  plat::HeadlessBackend backend(1.0f / 60.0f);
  Capture err;
  std::vector<std::string> errors;
  {
    plat::LogCapture log;
    if (app::LoadLevel(level, err.file(), &text)) {
      backend.Frame();
      ExpectNamed(plat::Resources::FailedLoads());
    }
    for (const plat::LogLine& l : log.Lines())
      if (l.level == plat::LogLevel::Error) errors.push_back(l.text);
  }
  const std::string& why = err.Text();
  if (!why.empty()) return ExpectProblemLines(why, level), 0;
  if (!errors.empty() && plat::Resources::FailedLoads().empty())
    Fail(level + ": loaded without a problem after an error: " + errors.front());
  return 0;
}

// The files alone, through the template loader (the level is left out: loading a whole level
// for each input costs a hundred times more): each is checked, with everything it names, and
// loaded as the game loads it; every problem names its file.
int TemplateLoad(const uint8_t* data, size_t size) {
  std::string level;
  std::vector<std::pair<std::string, std::string>> files;
  if (!SplitTemplateInput(std::string(reinterpret_cast<const char*>(data), size), level, files)) return -1;
  ResetWorld();
  for (auto& [path, text] : files) plat::Resources::Provide(path, text);
  plat::LogCapture log;
  for (auto& [path, text] : files) {
    if (path.empty()) continue;  // provided under no name: nothing can load it
    std::vector<plat::Problem> checked = plat::Resources::Check(path);
    ExpectNamed(checked);
    plat::SceneObject loaded = plat::Resources::Load(path);
    ExpectNamed(plat::Resources::FailedLoads());
    if (!loaded && checked.empty() && plat::Resources::FailedLoads().empty())
      Fail(path + ": checked without a problem, and not loaded");
  }
  return 0;
}

int Command(const uint8_t* data, size_t size) {
  ResetWorld();
  std::vector<std::string> args = {"orvan"};
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size() && args.size() < 12) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  app::CommandLimits limits;
  limits.maxGameSeconds = kGameSeconds;
  limits.eventsFile = PrivateDir() + "/events.jsonl";
  limits.sandbox = true;
  Capture out, err;
  int rc = app::RunCommandLine(static_cast<int>(argv.size()), argv.data(), out.file(), err.file(), limits);
  if (rc < 0 || rc > 2) Fail("orvan exits with " + std::to_string(rc) + "; every command answers 0, 1 or 2");
  if (rc != 0 && err.Text().empty()) Fail("orvan exits with " + std::to_string(rc) + " without a word on stderr");
  return 0;
}

int InputScript(const uint8_t* data, size_t size) {
  nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
  if (j.is_discarded()) return 0;
  // Frames within reach of the largest int overflow when a helper adds its later frames; the
  // input script's own change fixes that (with its test), so such inputs are left to it here.
  bool nearLast = false;
  const nlohmann::json& list = j.is_object() && j.contains("events") ? j["events"] : j;
  if (list.is_array())
    for (const nlohmann::json& e : list)
      if (e.is_object() && e.contains("frame") && e["frame"].is_number() && e["frame"].get<double>() > INT_MAX - 200000.0)
        nearLast = true;
  if (nearLast) return 0;

  std::vector<std::string> errors;
  std::optional<plat::InputScript> script = plat::InputScript::FromJson(j, "fuzz_script.json", &errors);
  if (!script) {
    if (errors.empty()) Fail("an input script refused without saying why");
    return 0;
  }
  ResetWorld();
  plat::HeadlessBackend backend(1.0f / 60.0f);
  Capture err;
  if (!app::LoadLevel("Orvan_Demo_Maze", err.file())) Fail("the shipped level does not load: " + err.Text());
  backend.SetScript(std::move(*script));
  int frames = std::min(backend.script().LastFrame() + 2, 600);
  for (int i = 0; i < frames; ++i) backend.Frame();
  return 0;
}

}  // namespace orvan::fuzz
