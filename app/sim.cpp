#include "app/sim.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/action_script.h"
#include "app/bot.h"
#include "app/level_check.h"
#include "app/trace.h"
#include "backends/headless/headless.h"
#include "core/game_control.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "platform/engine.h"
#include "platform/json_text.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "paths/indicator_control.h"
#include "paths/path_indicator.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"
#include "paths/sub_path.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"
#include "progression/perk_manager.h"
#include "support/unit_model.h"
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

std::vector<int> RscValuesNow() {
  std::vector<int> v;
  for (const Rsc& r : ResourceManager::GetResourceList()) v.push_back(r.value);
  return v;
}

// Listens to the hub for what the lab records of a run; only reads the game.
class RunRecorder {
 public:
  explicit RunRecorder(SimResult& r) : r_(r) {
    subs_.push_back(Orvan::onNewWaveE.Subscribe([this](int wave) { Wave(wave - 1).started = Time::timeAsDouble(); }));
    subs_.push_back(Orvan::onWaveClearedE.Subscribe([this](int waveID) {
      WaveRecord& w = Wave(waveID);
      w.cleared = Time::timeAsDouble();
      w.life = GameControl::GetPlayerLife();
      w.rsc = RscValuesNow();
    }));
    subs_.push_back(Orvan::onCreepDestinationE.Subscribe([this](UnitCreep* c) {
      if (!c) return;
      WaveRecord& w = Wave(c->waveID);
      w.leaked += 1;
      w.lifeLost += c->lifeCost;
    }));
    subs_.push_back(Orvan::onTowerConstructingE.Subscribe([this](UnitTower* t) {
      if (t) r_.built[t->unitName] += 1;
    }));
    subs_.push_back(Orvan::onTowerUpgradedE.Subscribe([this](UnitTower* t) {
      if (t) r_.upgraded[t->unitName] += 1;
    }));
    subs_.push_back(Orvan::onTowerSoldE.Subscribe([this](UnitTower* t) {
      if (t) r_.sold[t->unitName] += 1;
    }));
  }
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

 private:
  std::vector<Subscription> subs_;  // ended with the recorder
  WaveRecord& Wave(int id) {
    // An endless level's waves, or a creep with a wave outside the list, grow the list.
    size_t i = static_cast<size_t>(std::clamp(id, 0, 100000));
    if (r_.waves.size() <= i) r_.waves.resize(i + 1);
    return r_.waves[i];
  }
  SimResult& r_;
};

}  // namespace

std::string ResultLine(const SimResult& r) {
  std::string total = r.waveTotal < 0 ? "inf" : std::to_string(r.waveTotal);
  return fmt::format("result={} waves={}/{} life={} time={:.1f}", r.result, r.wavesCleared, total, r.life, r.time);
}

std::string ResultJson(const SimOptions& opt, const SimResult& r) {
  using J = nlohmann::ordered_json;
  auto rounded = [](double t) { return std::round(t * 1000.0) / 1000.0; };
  J waves = J::array();
  for (size_t i = 0; i < r.waves.size(); ++i) {
    const WaveRecord& w = r.waves[i];
    J o = J::object();
    o["wave"] = i + 1;
    o["started"] = w.started < 0 ? J() : J(rounded(w.started));
    o["cleared"] = w.cleared < 0 ? J() : J(rounded(w.cleared));
    o["life"] = w.life < 0 ? J() : J(w.life);
    o["rsc"] = w.cleared < 0 ? J() : J(w.rsc);
    o["leaked"] = w.leaked;
    o["lifeLost"] = w.lifeLost;
    waves.push_back(std::move(o));
  }
  auto counts = [](const std::map<std::string, int>& m) {
    J o = J::object();
    for (auto& [name, n] : m) o[name] = n;
    return o;
  };
  J j = J::object();
  j["level"] = opt.level;
  j["bot"] = opt.bot;
  j["seed"] = opt.seed;
  j["result"] = r.result;
  j["wavesCleared"] = r.wavesCleared;
  j["waveTotal"] = r.waveTotal;
  j["lostInWave"] = r.result == "lost" ? J(r.lostInWave) : J();
  j["life"] = r.life;
  j["startLife"] = r.startLife;
  j["rscNames"] = r.rscNames;
  j["startRsc"] = r.startRsc;
  j["time"] = r.time;  // unrounded: the result line's figure is this one, printed to 0.1 s
  j["frames"] = r.frames;
  j["waves"] = std::move(waves);
  j["built"] = counts(r.built);
  j["upgraded"] = counts(r.upgraded);
  j["sold"] = counts(r.sold);
  j["wall"] = std::round(r.wallSeconds * 10000.0) / 10000.0;
  return j.dump();
}

std::string LevelFile(const std::string& level) {
  return LooksLikeFile(level) ? level : Resources::AssetRoot() + "/scenes/" + level + ".json";
}

bool LoadLevel(const std::string& level, std::FILE* err, const std::string* text) {
  std::vector<std::string> problems;
  bool ok = LoadLevelInto(level, problems, text);
  PrintLines(problems, err);
  return ok;
}

bool IsPerkShop() {
  return PerkManager::IsOn() && !SpawnManager::instance && FindObjectsOfType<PathTD>().empty();
}

std::vector<std::string> CheckLevelPlayable(const std::string& path, std::vector<std::string>* warnings) {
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
  // A perk-shop screen holds only the perk manager (and the purse it sells for): nothing to play.
  if (LoadLevelInto(path, out) && !IsPerkShop()) {
    out = CheckLoadedLevel(path);
    // Warnings read the level as written, before its first frame sets anything up.
    std::vector<std::string> found;
    if (out.empty() && warnings) found = CheckLoadedLevelWarnings(path);
    // The first frame finishes the set-up, which may load more.
    if (out.empty()) {
      backend.Frame();
      out = FailedLoadLines();
    }
    if (out.empty() && warnings) *warnings = std::move(found);
  }
  Log::SetQuiet(quiet);
  return out;
}

int RunSim(const SimOptions& opt, std::FILE* out, std::FILE* err, SimResult* resultOut) {
  const auto wallStart = std::chrono::steady_clock::now();
  std::unique_ptr<Bot> bot = MakeBot(opt.bot, opt.seed);
  if (!bot) {
    std::fprintf(err, "unknown bot \"%s\"\n", opt.bot.c_str());
    return 2;
  }
  Log::SetQuiet(!opt.log);
  std::optional<ActionScript> script;
  if (!opt.script.empty()) {
    std::vector<std::string> problems;
    script = ActionScript::Load(opt.script, problems);
    if (!script) {
      for (auto& p : problems) std::fprintf(err, "%s\n", p.c_str());
      return 1;
    }
  }

  GameTrace trace;
  if (!opt.eventsFile.empty()) {
    std::string why;
    if (!trace.Open(opt.eventsFile, why)) {
      std::fprintf(err, "%s\n", why.c_str());
      return 1;
    }
  }
  std::FILE* record = nullptr;
  if (opt.resultJson == "-") {
    record = out;
    out = nullptr;  // the record takes the wave table's place
  } else if (!opt.resultJson.empty()) {
    record = std::fopen(opt.resultJson.c_str(), "wb");
    if (!record) {
      std::fprintf(err, "%s: cannot write the result file\n", opt.resultJson.c_str());
      return 1;
    }
  }
  struct CloseRecord {
    std::FILE* f;
    bool own;
    ~CloseRecord() {
      if (f && own) std::fclose(f);
    }
  } closeRecord{record, record && opt.resultJson != "-"};

  // Make sure nothing of this run outlives it (the trace refers to a local).
  struct Cleanup {
    ~Cleanup() {
      Orvan::SetTrace(nullptr);
      Orvan::ClearAllHandlers();
      UnitModel::PoseModels(true);
      ParticleEmitter::KeepParticles(true);
    }
  } cleanup;

  if (opt.prefsFile.empty())
    Preferences::UseMemory();
  else
    Preferences::SetPath(opt.prefsFile);

  Random::Seed(opt.seed);
  HeadlessBackend backend(1.0f / 60.0f);
  backend.SetRecording(false);  // nobody looks at the frames
  UnitModel::PoseModels(false);  // nor at the models' poses
  ParticleEmitter::KeepParticles(false);  // nor at particles
  if (!LoadLevel(opt.level, err, opt.levelText ? &*opt.levelText : nullptr)) return 1;
  // Markers for the eye alone stay off: a path's indicator walks the route only to drop
  // particles along it, and the indicator control's every-frame work is the cell marker under
  // the pointer (the markers a build or a selection shows are still set).
  for (PathIndicator* indicator : FindObjectsOfType<PathIndicator>()) indicator->SetEnabled(false);
  for (IndicatorControl* control : FindObjectsOfType<IndicatorControl>()) control->SetEnabled(false);

  // A level that loads but cannot be played (no controller, no waves, a path with nothing to
  // walk) is bad data too: say so before running, naming the file.
  if (IsPerkShop()) {
    std::fprintf(err, "%s is the perk shop, with nothing to play: see `orvan perks`\n", opt.level.c_str());
    return 1;
  }
  std::vector<std::string> problems = CheckLoadedLevel(opt.level);
  if (!problems.empty()) {
    for (auto& p : problems) std::fprintf(err, "%s\n", p.c_str());
    return 1;
  }

  SimResult r;
  RunRecorder recorder(r);
  // The wave table.
  Subscription waveStarted = Orvan::onNewWaveE.Subscribe([out](int wave) {
    if (!out) return;
    int total = WaveTotal();
    std::fprintf(out, "wave %2d%s started  t=%7.1f  life=%3d  rsc=%s  alive=%d\n", wave,
                 total > 0 ? fmt::format("/{}", total).c_str() : "", Time::timeAsDouble(), GameControl::GetPlayerLife(),
                 RscText().c_str(), Alive());
  });
  Subscription waveCleared = Orvan::onWaveClearedE.Subscribe([out](int waveID) {
    if (!out) return;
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
  r.startLife = GameControl::GetPlayerLife();
  r.startRsc = RscValuesNow();
  for (const Rsc& rsc : ResourceManager::GetResourceList()) r.rscNames.push_back(rsc.name);
  HeadlessBotInput botInput(backend);
  bot->Begin(botInput);
  // Time scale 0 (a pause nobody lifts) must not hang the run: frames are capped as well.
  const long maxFrames = static_cast<long>(opt.maxTime * 60.0 * 4.0) + 600;
  auto reportAction = [err](const std::string& line) { std::fprintf(err, "%s\n", line.c_str()); };
  while (!GameControl::IsGameOver() && Time::timeAsDouble() < opt.maxTime && frames < maxFrames) {
    if (script) script->Frame(backend.script(), static_cast<int>(backend.framesRun()), reportAction);
    bot->Frame();
    backend.Frame();
    ++frames;
  }

  r.result = GameControl::IsGameOver() ? (GameControl::HasPlayerWon() ? "won" : "lost") : "timeout";
  r.waveTotal = WaveTotal();
  r.wavesCleared = WavesCleared();
  r.life = GameControl::GetPlayerLife();
  r.time = Time::timeAsDouble();
  r.frames = frames;
  if (r.result == "lost") {
    r.lostInWave = std::max(1, SpawnManager::GetCurrentWaveID() + 1);
    if (r.waveTotal > 0) r.lostInWave = std::min(r.lostInWave, r.waveTotal);
  }
  if (r.waves.size() < static_cast<size_t>(std::max(0, r.waveTotal))) r.waves.resize(static_cast<size_t>(r.waveTotal));
  if (out) {
    std::fprintf(out, "%s\n", ResultLine(r).c_str());
    std::fflush(out);
  }

  waveStarted.End();
  waveCleared.End();
  if (trace.IsOpen() && !trace.Close()) {
    std::fprintf(err, "%s: writing the event file failed\n", opt.eventsFile.c_str());
    return 1;
  }
  r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  if (record) {
    std::string line = ResultJson(opt, r) + "\n";
    bool ok = std::fwrite(line.data(), 1, line.size(), record) == line.size() && std::fflush(record) == 0;
    if (!ok) {
      std::fprintf(err, "%s: writing the result failed\n", opt.resultJson.c_str());
      return 1;
    }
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
