#include "app/play.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/bot.h"
#include "app/recording.h"
#include "app/sim.h"
#include "app/trace.h"
#include "app/version.h"
#include "app/window_play.h"
#include "backends/headless/headless.h"
#include "backends/headless/input_script.h"
#include "core/common.h"
#include "paths/platform_td.h"
#include "platform/backend.h"
#include "platform/crash_note.h"
#include "platform/dirs.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "support/audio_manager.h"
#include "support/camera_control.h"
#include "support/level_view.h"
#include "core/game_control.h"
#include "ui/level_interface.h"

#if ORVAN_HAVE_CLIENT
#include <dlfcn.h>
#endif

namespace orvan::app {

void PrepareLevelForPlayer() {
  // A menu scene has only its own interface.
  if (!GameControl::instance) return;
  SceneObject view = SceneObject::Create("LevelView");
  view.AddComponent<LevelView>()->Dress();

  // The level's extent: its platforms and terrain, or a default square.
  Vec3 lo{1e9f, 0, 1e9f}, hi{-1e9f, 0, -1e9f};
  for (PlatformTD* p : FindObjectsOfType<PlatformTD>()) {
    Vec3 c = p->gameObject().position(), s = p->gameObject().lossyScale();
    lo = {std::min(lo.x, c.x - s.x / 2), 0, std::min(lo.z, c.z - s.z / 2)};
    hi = {std::max(hi.x, c.x + s.x / 2), 0, std::max(hi.z, c.z + s.z / 2)};
  }
  if (lo.x > hi.x) lo = {-20, 0, -20}, hi = {20, 0, 20};

  if (!CameraControl::instance) {
    Camera* cam = Camera::main();
    if (cam) {
      // The main camera goes on a rig over the level's middle, looking down at an angle.
      SceneObject rig = SceneObject::Create("CameraRig");
      Vec3 mid = (lo + hi) * 0.5f;
      rig.SetPosition({mid.x, 0, mid.z});
      rig.SetRotation(Quat::Euler({52, 0, 0}));
      SceneObject camT = cam->gameObject();
      camT.SetParent(rig, false);
      float span = std::max(hi.x - lo.x, (hi.z - lo.z) * 1.8f);
      float dist = std::clamp(span * 0.40f, 18.0f, 70.0f);
      camT.SetLocalPosition({0, 0, -dist});
      camT.SetLocalRotation(Quat::Identity());
      auto* cc = rig.AddComponent<CameraControl>();
      cc->minPosX = lo.x;
      cc->maxPosX = hi.x;
      cc->minPosZ = lo.z;
      cc->maxPosZ = hi.z;
      cc->minZoomDistance = 8;
      cc->maxZoomDistance = std::max(dist * 1.3f, 30.0f);
      cc->minRotateAngle = 25;
      cc->maxRotateAngle = 89;
      cc->enableMousePanning = false;
    }
  }
  if (!AudioManager::instance) {
    if (SceneObject t = Resources::Load("Audio/AudioManager")) Instantiate(t, Vec3{}, Quat::Identity());
    else AudioManager::Init();
  }
  LevelInterface::Dress();
}

bool PlayerSession::Start(const std::string& level, uint64_t seed, const std::string& bot,
                          const std::string& actionsText, const std::string& actionsSource, std::FILE* err) {
  err_ = err;
  // "player" (or no name): the player alone plays (the demo menu's path).
  const bool playerOnly = bot.empty() || bot == "player";
  bot_ = playerOnly ? nullptr : MakeBot(bot, seed);
  if (!bot_ && !playerOnly) {
    std::fprintf(err, "unknown bot \"%s\"\n", bot.c_str());
    return false;
  }
  if (!actionsText.empty()) {
    std::vector<std::string> problems;
    actions_ = ActionScript::Parse(actionsText, actionsSource, problems);
    if (!actions_) {
      for (auto& p : problems) std::fprintf(err, "%s\n", p.c_str());
      return false;
    }
  }
  Random::Seed(seed);
  // Scenes in folders under scenes/ (the menus) load by name too.
  const bool sceneInFolder = level.find('/') != std::string::npos && !level.ends_with(".json") &&
                             std::filesystem::is_regular_file(Resources::AssetRoot() + "/scenes/" + level + ".json");
  if (sceneInFolder ? !SceneManager::LoadSceneNow(level) : !LoadLevel(level, err)) {
    if (sceneInFolder) std::fprintf(err, "%s: the scene could not be loaded\n", level.c_str());
    return false;
  }
  // Every scene the player reaches (menu, level, restart, next level) is dressed as it loads.
  SceneDressing::Begin([this] {
    PrepareLevelForPlayer();
    if (onDress) onDress();
  });
  return true;
}

PlayerSession::~PlayerSession() { SceneDressing::End(); }

void PlayerSession::Frame(float dt, const std::function<void(InputState&)>& feed) {
  InputState& in = Input::State();
  in.BeginFrame(dt);
  feed(in);
  if (begun_ && actions_) {
    std::FILE* err = err_;
    actions_->Frame(taps_, static_cast<int>(frame_), [err](const std::string& l) { std::fprintf(err, "%s\n", l.c_str()); });
  }
  // The bot goes before the taps are applied, as in the simulator: what it points at this frame
  // is in the taps.
  if (begun_ && bot_) bot_->Frame();
  taps_.ApplyFrame(frame_, in);
  Engine::Frame(dt);
  SceneDressing::AfterFrame();
  if (!begun_) {
    botInput_.next = frame_ + 1;
    if (bot_) bot_->Begin(botInput_);
    begun_ = true;
  }
  ++frame_;
  botInput_.next = frame_;
}

void ApplyScreen(const Recording::ScreenSize& s) {
  ScreenInfo info;
  info.width = s.width;
  info.height = s.height;
  info.scale = s.scale;
  info.safeArea = {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
  if (!(Screen::info() == info)) Screen::Set(info);
}

void SessionRecorder::Screen(long frame) {
  const ScreenInfo& s = plat::Screen::info();
  if (!r_.screens.empty() && r_.screens.back().width == s.width && r_.screens.back().height == s.height &&
      r_.screens.back().scale == s.scale)
    return;
  r_.screens.push_back({frame, s.width, s.height, s.scale});
}

int RunReplay(const ReplayOptions& o, std::FILE* out, std::FILE* err) {
  std::vector<std::string> problems;
  std::optional<Recording> rec = Recording::Load(o.file, problems);
  if (!rec) {
    for (auto& p : problems) std::fprintf(err, "%s\n", p.c_str());
    return 1;
  }
  for (const std::string& m : RecordingMismatches(*rec)) std::fprintf(err, "%s: %s\n", o.file.c_str(), m.c_str());
  if (o.window) {
    PlayOptions p;
    p.replay = &*rec;
    p.actions = o.file + " (actions)";  // names the recorded actions in reports
    p.events = o.events;
    p.hidden = o.hidden;
    p.log = o.log;
    return RunPlay(p, out, err);
  }
  Log::SetQuiet(!o.log);
  Preferences::UseMemory();  // a replay starts from no stored perks, as its recording did
  HeadlessBackend backend(1.0f / 60.0f);
  ApplyScreen(rec->ScreenAt(0));
  GameTrace trace;
  std::string why;
  if (!o.events.empty() && !trace.Open(o.events, why)) {
    std::fprintf(err, "%s\n", why.c_str());
    return 1;
  }
  struct Cleanup {
    ~Cleanup() { Engine::Reset(); }
  } cleanup;
  PlayerSession session;
  if (!session.Start(rec->level, rec->seed, rec->bot, rec->actions, o.file + " (actions)", err)) return 1;
  std::vector<SoundCommand> sounds;
  for (size_t i = 0; i < rec->frameTimes.size(); ++i) {
    ApplyScreen(rec->ScreenAt(static_cast<long>(i)));
    session.Frame(rec->frameTimes[i], [&](InputState& in) { rec->input.ApplyFrame(static_cast<int64_t>(i), in); });
    Presentation::TakeSoundCommands(sounds);
  }
  if (trace.IsOpen() && !trace.Close()) {
    std::fprintf(err, "%s: writing the event file failed\n", o.events.c_str());
    return 1;
  }
  std::fprintf(out, "replayed %zu frames, t=%.3f\n", rec->frameTimes.size(), Time::timeAsDouble());
  return 0;
}

int NoWindow(std::FILE* err, const std::string& why, const std::string& otherwise) {
  const char* instead = std::getenv("ORVAN_HEADLESS_FALLBACK");
  if (instead && *instead) std::fprintf(err, "orvan: %s, so the game runs headless instead: %s\n", why.c_str(), instead);
  else std::fprintf(err, "orvan: %s, so %s\n", why.c_str(), otherwise.c_str());
  return kNoDisplay;
}

#if !ORVAN_HAVE_CLIENT

int RunPlay(const PlayOptions& o, std::FILE*, std::FILE* err) {
  return NoWindow(err,
                  "this build has no windowed client (SDL2, libepoxy, OpenAL Soft and stb were not found when it was "
                  "configured; scripts/install-deps.sh installs them)",
                  "watch a bot play instead: orvan sim " + o.level + " --bot auto");
}

#else

namespace {

using ClientEntry = int (*)(const PlayOptions*, std::FILE*, std::FILE*);

// The client module, loaded on the first window: beside the program (a build folder), else
// where the install puts it (ORVAN_CLIENT_MODULE, relative to the program's folder). Null
// with the reason in `why` when it is missing or cannot be loaded.
ClientEntry LoadClient(std::string& why) {
  static ClientEntry entry = nullptr;
  if (entry) return entry;
  namespace fs = std::filesystem;
  const std::string bin = Dirs::ProgramDir();
  std::vector<fs::path> places;
  if (!bin.empty()) {
    places.push_back(fs::path(bin) / fs::path(ORVAN_CLIENT_MODULE).filename());
    places.push_back((fs::path(bin) / ORVAN_CLIENT_MODULE).lexically_normal());
  }
  std::string looked;
  for (const fs::path& p : places) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) {
      looked += (looked.empty() ? "" : " or ") + p.string();
      continue;
    }
    // Every symbol bound now: a module from another build fails here, not in the middle of a game.
    void* module = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* e = dlerror();
      why = "the windowed client " + p.string() + " cannot be loaded (" + (e ? e : "no reason given") + ")";
      return nullptr;
    }
    entry = reinterpret_cast<ClientEntry>(dlsym(module, ORVAN_CLIENT_ENTRY));
    if (!entry) {
      why = "the windowed client " + p.string() + " is from another build (it has no " ORVAN_CLIENT_ENTRY ")";
      dlclose(module);
      return nullptr;
    }
    return entry;  // stays loaded to the end of the process
  }
  why = "no windowed client: " + fs::path(ORVAN_CLIENT_MODULE).filename().string() + " is missing (looked for " +
        (looked.empty() ? std::string("it beside the program") : looked) + ")";
  return nullptr;
}

}  // namespace

int RunPlay(const PlayOptions& o, std::FILE* out, std::FILE* err) {
  std::string why;
  ClientEntry play = LoadClient(why);
  if (!play) {
    // The menus are no level to simulate: the first demo level stands in for them.
    const bool level = !o.level.empty() && o.level.find('/') == std::string::npos;
    return NoWindow(err, why, "watch a bot play instead: orvan sim " + (level ? o.level : "Orvan_Demo_Maze") + " --bot auto");
  }
  return play(&o, out, err);
}

#endif

}  // namespace orvan::app
