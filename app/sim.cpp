#include "app/sim.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/bot.h"
#include "app/level_check.h"
#include "app/trace.h"
#include "backends/headless/headless.h"
#include "core/game_control.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"
#include "paths/sub_path.h"
#include "waves/spawn_manager.h"

namespace orvan::app {

namespace {

std::string RscText() {
  std::string s;
  for (const Rsc& r : ResourceManager::GetResourceList()) s += fmt::format("{}{}", s.empty() ? "" : ",", r.value);
  return s.empty() ? "-" : s;
}

int WaveTotal() { return SpawnManager::GetTotalWaveCount(); }
int WavesCleared() { return SpawnManager::instance ? SpawnManager::instance->waveClearedCount : 0; }
int Alive() { return SpawnManager::GetActiveUnitCount(); }

bool LooksLikeFile(const std::string& level) {
  std::error_code ec;  // a name too long for a file, or a link loop, is simply not a file
  return level.find('/') != std::string::npos || level.ends_with(".json") || std::filesystem::is_regular_file(level, ec);
}

// Loads the level and runs its set-up; false with every problem in `problems`. Catalogues and
// templates the set-up loads count as part of the level: one that fails refuses the level.
bool LoadLevelInto(const std::string& level, std::vector<std::string>& problems, const std::string* given = nullptr) {
  Resources::ClearFailedLoads();
  bool ok;
  if (given) {
    ok = SceneManager::LoadSceneFromString(level, *given);
  } else if (LooksLikeFile(level)) {
    std::string text, why;
    if (!Resources::ReadTextFile(level, text, &why)) {
      problems.push_back(fmt::format("{}: cannot read the level file: {}", level, why));
      return false;
    }
    ok = SceneManager::LoadSceneFromString(level, text);
  } else {
    ok = SceneManager::LoadSceneNow(level);
  }
  if (!ok) {
    if (Resources::LastProblems().empty()) problems.push_back(fmt::format("{}: the level could not be loaded", level));
    for (const Problem& p : Resources::LastProblems()) problems.push_back(p.ToString());
    return false;
  }
  for (const Problem& p : Resources::FailedLoads()) problems.push_back(p.ToString());
  return problems.empty();
}

// Problems of templates that failed to load since the level was loaded, as lines.
std::vector<std::string> FailedLoadLines() {
  std::vector<std::string> out;
  for (const Problem& p : Resources::FailedLoads()) out.push_back(p.ToString());
  return out;
}

void PrintLines(const std::vector<std::string>& lines, std::FILE* err) {
  for (const std::string& l : lines) std::fprintf(err, "%s\n", PrintableText(l).c_str());
}

}  // namespace

std::string ResultLine(const SimResult& r) {
  std::string total = r.waveTotal < 0 ? "inf" : std::to_string(r.waveTotal);
  return fmt::format("result={} waves={}/{} life={} time={:.1f}", r.result, r.wavesCleared, total, r.life, r.time);
}

bool LoadLevel(const std::string& level, std::FILE* err, const std::string* text) {
  std::vector<std::string> problems;
  bool ok = LoadLevelInto(level, problems, text);
  PrintLines(problems, err);
  return ok;
}

std::vector<std::string> CheckLevelPlayable(const std::string& path) {
  std::string text;
  bool file = LooksLikeFile(path);
  if (!Resources::ReadTextFile(file ? path : Resources::AssetRoot() + "/scenes/" + path + ".json", text)) return {};
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object() || !j.contains("objects")) return {};  // a template or catalogue
  bool quiet = Log::Quiet();
  Log::SetQuiet(true);
  HeadlessBackend backend(1.0f / 60.0f);
  std::vector<std::string> out;
  // The next level checked simply replaces this one, as a scene change in the game would.
  if (LoadLevelInto(path, out)) {
    out = CheckLoadedLevel(path);
    // The first frame finishes the set-up, which may load more.
    if (out.empty()) {
      backend.Frame();
      out = FailedLoadLines();
    }
  }
  Log::SetQuiet(quiet);
  return out;
}

int RunSim(const SimOptions& opt, std::FILE* out, std::FILE* err, SimResult* resultOut) {
  std::unique_ptr<Bot> bot = MakeBot(opt.bot);
  if (!bot) {
    std::fprintf(err, "unknown bot \"%s\"\n", opt.bot.c_str());
    return 2;
  }
  Log::SetQuiet(!opt.log);

  EventTrace trace;
  if (!opt.eventsFile.empty()) {
    std::string why;
    if (!trace.Open(opt.eventsFile, why)) {
      std::fprintf(err, "%s\n", why.c_str());
      return 1;
    }
    Orvan::SetTrace([&trace](std::string_view ev, const std::string& payload) { trace.Write(ev, payload); });
    // Route changes across platforms travel on their own event, not on the hub.
    SubPath::onPathChangedE.Add(&trace, [&trace](SubPath* sp) {
      if (!sp) return;
      float length = 0;
      for (size_t i = 1; i < sp->path.size(); ++i) length += Vec3::Distance(sp->path[i - 1], sp->path[i]);
      PlatformTD* pf = sp->parentPlatform.get();
      PathTD* path = sp->parentPath.get();
      trace.Write("onPathChangedE",
                  fmt::format("{{\"platform\":{},\"path\":{},\"wp\":{},\"points\":{},\"length\":{:.3f}}}",
                              JsonQuote(pf ? pf->gameObject().name() : ""), JsonQuote(path ? path->gameObject().name() : ""),
                              sp->wpIDPlatform, sp->path.size(), length));
    });
  }
  // Make sure nothing of this run outlives it (the trace refers to a local).
  struct Cleanup {
    ~Cleanup() {
      Orvan::SetTrace(nullptr);
      Orvan::ClearAllHandlers();
      SubPath::onPathChangedE.Clear();
    }
  } cleanup;

  Random::Seed(opt.seed);
  HeadlessBackend backend(1.0f / 60.0f);
  if (!LoadLevel(opt.level, err, opt.levelText ? &*opt.levelText : nullptr)) return 1;

  // A level that loads but cannot be played (no controller, no waves, a path with nothing to
  // walk) is bad data too: say so before running, naming the file.
  std::vector<std::string> problems = CheckLoadedLevel(opt.level);
  if (!problems.empty()) {
    for (auto& p : problems) std::fprintf(err, "%s\n", p.c_str());
    return 1;
  }

  int key = 0;  // subscription key for the wave table
  Orvan::onNewWaveE.Add(&key, [out](int wave) {
    int total = WaveTotal();
    std::fprintf(out, "wave %2d%s started  t=%7.1f  life=%3d  rsc=%s  alive=%d\n", wave,
                 total > 0 ? fmt::format("/{}", total).c_str() : "", Time::timeAsDouble(), GameControl::GetPlayerLife(),
                 RscText().c_str(), Alive());
  });
  Orvan::onWaveClearedE.Add(&key, [out](int waveID) {
    int total = WaveTotal();
    std::fprintf(out, "wave %2d%s cleared  t=%7.1f  life=%3d  rsc=%s  alive=%d\n", waveID + 1,
                 total > 0 ? fmt::format("/{}", total).c_str() : "", Time::timeAsDouble(), GameControl::GetPlayerLife(),
                 RscText().c_str(), Alive());
  });

  // The level's managers finish setting up on its first frame (waves numbered, sample towers
  // made); a player cannot act before it either.
  backend.Frame();
  if (std::vector<std::string> failed = FailedLoadLines(); !failed.empty()) {
    PrintLines(failed, err);
    return 1;
  }
  long frames = 1;
  bot->Begin();
  // Time scale 0 (a pause nobody lifts) must not hang the run: frames are capped as well.
  const long maxFrames = static_cast<long>(opt.maxTime * 60.0 * 4.0) + 600;
  while (!GameControl::IsGameOver() && Time::timeAsDouble() < opt.maxTime && frames < maxFrames) {
    bot->Frame();
    backend.Frame();
    ++frames;
  }

  SimResult r;
  r.result = GameControl::IsGameOver() ? (GameControl::HasPlayerWon() ? "won" : "lost") : "timeout";
  r.waveTotal = WaveTotal();
  r.wavesCleared = WavesCleared();
  r.life = GameControl::GetPlayerLife();
  r.time = Time::timeAsDouble();
  r.frames = frames;
  std::fprintf(out, "%s\n", ResultLine(r).c_str());
  std::fflush(out);

  Orvan::onNewWaveE.Remove(&key);
  Orvan::onWaveClearedE.Remove(&key);
  Orvan::SetTrace(nullptr);
  if (trace.IsOpen() && !trace.Close()) {
    std::fprintf(err, "%s: writing the event file failed\n", opt.eventsFile.c_str());
    return 1;
  }
  if (resultOut) *resultOut = r;
  // A template the game failed to load during the run means the run was not the level's game.
  if (std::vector<std::string> failed = FailedLoadLines(); !failed.empty()) {
    PrintLines(failed, err);
    return 1;
  }
  return 0;
}

}  // namespace orvan::app
