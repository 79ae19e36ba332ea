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
#include "backends/gl/renderer.h"
#include "backends/gl/ui_painter.h"
#include "backends/sdl/image_file.h"
#include "backends/sdl/openal_sound.h"
#include "backends/sdl/sdl_window.h"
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

namespace {

void ApplyScreen(const Recording::ScreenSize& s) {
  ScreenInfo info;
  info.width = s.width;
  info.height = s.height;
  info.scale = s.scale;
  info.safeArea = {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
  if (!(Screen::info() == info)) Screen::Set(info);
}

// The session's record as it is played: frame times, the input fed, screen changes.
class SessionRecorder {
 public:
  explicit SessionRecorder(Recording& r) : r_(r) {}
  void Screen(long frame) {
    const ScreenInfo& s = plat::Screen::info();
    if (!r_.screens.empty() && r_.screens.back().width == s.width && r_.screens.back().height == s.height &&
        r_.screens.back().scale == s.scale)
      return;
    r_.screens.push_back({frame, s.width, s.height, s.scale});
  }
  void Input(long frame, const InputEvent& e) { r_.input.Add(static_cast<int>(frame), e); }

 private:
  Recording& r_;
};

}  // namespace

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

namespace {
// No window can open: one line saying why. A caller that then plays headless (./run) names
// that run in ORVAN_HEADLESS_FALLBACK, and the line says so.
int NoWindow(std::FILE* err, const std::string& why, const std::string& otherwise) {
  const char* instead = std::getenv("ORVAN_HEADLESS_FALLBACK");
  if (instead && *instead) std::fprintf(err, "orvan: %s, so the game runs headless instead: %s\n", why.c_str(), instead);
  else std::fprintf(err, "orvan: %s, so %s\n", why.c_str(), otherwise.c_str());
  return kNoDisplay;
}
}  // namespace

#if !ORVAN_HAVE_CLIENT

int RunPlay(const PlayOptions& o, std::FILE*, std::FILE* err) {
  return NoWindow(err,
                  "this build has no windowed client (SDL2, libepoxy, OpenAL Soft and stb were not found when it was "
                  "configured; scripts/install-deps.sh installs them)",
                  "watch a bot play instead: orvan sim " + o.level + " --bot auto");
}

#else

int RunPlay(const PlayOptions& o, std::FILE* out, std::FILE* err) {
  Log::SetQuiet(!o.log);
  std::string why;
  if (!sdl::Window::DisplayAvailable(why)) return NoWindow(err, why, "no window can open.");
  const Recording* replay = o.replay;
  InputScript script;
  if (replay) {
    script = replay->input;
  } else if (!o.script.empty()) {
    std::vector<std::string> errors;
    auto s = InputScript::Load(o.script, &errors);
    if (!s) {
      for (auto& e : errors) std::fprintf(err, "%s\n", e.c_str());
      return 1;
    }
    script = std::move(*s);
  }
  std::string actionsText;
  if (!replay && !o.actions.empty() && !Resources::ReadTextFile(o.actions, actionsText)) {
    std::fprintf(err, "%s: cannot read the script\n", o.actions.c_str());
    return 1;
  }
  if (replay) actionsText = replay->actions;
  // Scripted runs (a script, a frame count, a screenshot or a replay) step a fixed 1/60 s (a
  // replay its recorded frame times) and take no input from the window, so they replay the
  // same every time.
  const bool scripted = replay || !o.script.empty() || o.frames >= 0 || !o.screenshot.empty();
  const long frames = replay ? static_cast<long>(replay->frameTimes.size()) : o.frames;
  // They take the default settings too, and keep perks bought during them in memory: a scripted
  // run or a replay neither reads nor changes the player's stored progress, or the next run of
  // the same script would start with those perks.
  const Settings settings = scripted ? Settings() : Settings::Load();
  if (scripted) Preferences::UseMemory();
  if (!scripted) {
    // A player's session leaves its log, and a note if it crashes, in the state home.
    std::string state = Dirs::StateHome(), logWhy;
    if (!state.empty()) {
      if (!Log::OpenFile(state + "/orvan.log", logWhy)) std::fprintf(err, "orvan: %s\n", logWhy.c_str());
      Log::Message(fmt::format("orvan {} (commit {}): playing {}", kVersion, kCommit, o.level));
      CrashNote::Install(state, fmt::format("orvan {} (commit {})\nplaying: {} (seed {})\n", kVersion, kCommit,
                                            o.level, o.seed));
    }
  }

  sdl::WindowOptions wo;
  wo.hidden = o.hidden;
  wo.width = o.width;
  wo.height = o.height;
  wo.gles = o.gles;
  wo.vsync = !scripted;
  wo.fullscreen = settings.fullscreen;
  if (replay) {
    Recording::ScreenSize s = replay->ScreenAt(0);
    wo.width = std::max(1, static_cast<int>(std::lround(static_cast<float>(s.width) / std::max(0.01f, s.scale))));
    wo.height = std::max(1, static_cast<int>(std::lround(static_cast<float>(s.height) / std::max(0.01f, s.scale))));
  }
  sdl::Window window;
  if (!window.Open(wo, why)) {
    if (why.rfind("no display", 0) == 0) return NoWindow(err, why, "no window can open.");
    std::fprintf(err, "orvan: %s\n", why.c_str());
    return 1;
  }
  gl::Renderer renderer;
  gl::RenderSettings rs;
  rs.gles = window.gles();
  rs.palette = settings.palette;
  if (!renderer.Init(rs, why)) {
    std::fprintf(err, "orvan: %s\n", why.c_str());
    return 1;
  }
  sdl::OpenAlSound sound;
  if (!sound.Open(why)) std::fprintf(err, "orvan: %s\n", why.c_str());
  // The interface's widget tree, drawn over the world in one call.
  gl::UiPainter painter;
  if (!painter.Init(window.gles(), why)) {
    std::fprintf(err, "orvan: %s\n", why.c_str());
    renderer.Shutdown();
    return 1;
  }
  renderer.SetOverlay([&painter](int w, int h) {
    painter.Draw(w, h, static_cast<float>(w) / static_cast<float>(std::max(1, Screen::width())));
  });

  GameTrace trace;
  if (!o.events.empty() && !trace.Open(o.events, why)) {
    std::fprintf(err, "%s\n", why.c_str());
    renderer.Shutdown();
    return 1;
  }
  Recording record;
  SessionRecorder recorder(record);
  if (replay) ApplyScreen(replay->ScreenAt(0));
  PlayerSession session;
  // Every scene the player reaches (menu, level, restart, next level) is dressed as it loads.
  session.onDress = [&settings] {
    AudioManager::SetMusicVolume(static_cast<float>(settings.musicVolume) / 100.0f);
    AudioManager::SetSFXVolume(static_cast<float>(settings.soundVolume) / 100.0f);
  };
  if (!session.Start(replay ? replay->level : o.level, replay ? replay->seed : o.seed, replay ? replay->bot : o.bot,
                     actionsText, o.actions, err)) {
    painter.Shutdown();
    renderer.Shutdown();
    Engine::Reset();
    return 1;
  }
  if (!o.record.empty()) {
    record.build = BuildId();
    record.level = o.level;
    record.levelDigest = LevelDigest(o.level);
    record.dataDigest = DataDigest();
    record.seed = o.seed;
    record.bot = o.bot;
    record.actions = actionsText;
  }
  InputState& keysIn = Input::State();
  keysIn.SetBindings(settings.keys);

  std::vector<SoundCommand> sounds;
  const float fixedDt = 1.0f / 60.0f;
  auto last = std::chrono::steady_clock::now();
  long frame = 0;
  double renderSeconds = 0;
  long rendered = 0;
  bool open = true;
  std::function<void(const InputEvent&)> recordEvent;
  if (!o.record.empty()) recordEvent = [&](const InputEvent& e) { recorder.Input(frame, e); };
  const std::function<void(const InputEvent&)> noRecord;
  while (open && (frames < 0 || frame < frames)) {
    auto now = std::chrono::steady_clock::now();
    float dt = replay     ? replay->frameTimes[static_cast<size_t>(frame)]
               : scripted ? fixedDt
                          : std::clamp(std::chrono::duration<float>(now - last).count(), 0.0001f, 0.1f);
    last = now;
    session.Frame(dt, [&](InputState& in) {
      // Scripted runs take the script's input only: a stray pointer over the window must not
      // change the replay.
      InputState ignored;
      open = window.PumpEvents(scripted ? ignored : in, scripted ? noRecord : recordEvent);
      if (replay) ApplyScreen(replay->ScreenAt(frame));
      if (!o.record.empty()) {
        recorder.Screen(frame);
        record.frameTimes.push_back(dt);
        if (scripted)
          for (const InputScript::Entry& e : script.Entries())
            if (e.frame == frame) recorder.Input(frame, e.event);
      }
      script.ApplyFrame(frame, in);
    });
    Presentation::TakeSoundCommands(sounds);
    Vec3 ear;
    Quat earTurn;
    if (const Camera* c = Camera::main()) {
      ear = c->gameObject().position();
      earTurn = c->gameObject().rotation();
    }
    sound.Play(sounds, ear, earTurn);
    ++frame;
    bool last = o.frames >= 0 && frame == o.frames;
    if (!scripted || !o.hidden || last) {
      auto t0 = std::chrono::steady_clock::now();
      renderer.Render(window.pixelWidth(), window.pixelHeight());
      if (last && !o.screenshot.empty()) {
        sdl::Image img;
        img.width = window.pixelWidth();
        img.height = window.pixelHeight();
        renderer.ReadPixels(img.width, img.height, img.rgba);
        if (!sdl::WritePng(o.screenshot, img)) {
          std::fprintf(err, "%s: the screenshot could not be written\n", o.screenshot.c_str());
          return 1;
        }
      }
      window.SwapBuffers();
      renderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      ++rendered;
    }
  }
  if (o.stats)
    std::fprintf(out, "frames=%ld rendered=%ld render_ms=%.2f draw_calls=%d instances=%zu gl=%s\n", frame, rendered,
                 rendered ? renderSeconds * 1000 / static_cast<double>(rendered) : 0.0, renderer.stats().drawCalls,
                 renderer.stats().instances, renderer.glInfo().c_str());
  painter.Shutdown();
  // Fullscreen switched on or off with F11 stays so for the next game.
  if (!scripted && window.fullscreen() != settings.fullscreen) {
    Settings kept = Settings::Load();
    kept.fullscreen = window.fullscreen();
    kept.Save();
  }
  renderer.Shutdown();
  sound.Close();
  window.Close();
  if (trace.IsOpen() && !trace.Close()) std::fprintf(err, "%s: writing the event file failed\n", o.events.c_str());
  // The level goes the way a scene change would take it (what must be written is written then).
  SceneDressing::End();
  Engine::Reset();
  keysIn.SetBindings(KeyBindings::Defaults());
  CrashNote::Uninstall();
  Log::CloseFile();
  if (!o.record.empty()) {
    if (!record.Save(o.record, why)) {
      std::fprintf(err, "%s\n", why.c_str());
      return 1;
    }
    std::fprintf(out, "recorded %ld frames to %s\n", frame, o.record.c_str());
  }

  if (!o.compare.empty() && !o.screenshot.empty()) {
    sdl::Image actual, expected;
    std::string why2;
    if (!sdl::ReadPng(o.screenshot, actual, why2) || !sdl::ReadPng(o.compare, expected, why2)) {
      std::fprintf(err, "%s: %s\n", o.compare.c_str(), why2.c_str());
      return 1;
    }
    sdl::ImageDifference d = sdl::Compare(actual, expected, o.tolerance);
    if (!d.sameSize || d.differing > 0.001) {
      std::string diff = o.screenshot.substr(0, o.screenshot.size() - 4) + ".diff.png";
      if (d.sameSize) sdl::WritePng(diff, d.picture);
      std::fprintf(err, "%s differs from %s: %s; difference image %s\n", o.screenshot.c_str(), o.compare.c_str(),
                   d.sameSize ? fmt::format("{:.3f}% of pixels off by more than {} (largest {})", d.differing * 100,
                                            o.tolerance, d.maxChannelDelta).c_str()
                              : "the sizes differ",
                   d.sameSize ? diff.c_str() : "-");
      return 4;
    }
    std::fprintf(out, "%s matches %s (largest channel difference %d)\n", o.screenshot.c_str(), o.compare.c_str(),
                 d.maxChannelDelta);
  }
  return 0;
}

#endif

}  // namespace orvan::app
