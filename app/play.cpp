#include "app/play.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "app/bot.h"
#include "app/sim.h"
#include "app/version.h"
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

#if !ORVAN_HAVE_CLIENT

int RunPlay(const PlayOptions& o, std::FILE*, std::FILE* err) {
  std::fprintf(err,
               "orvan play: this build has no windowed client (SDL2, libepoxy, OpenAL Soft and stb were not found when it\n"
               "was configured; scripts/install-deps.sh installs them). Watch a bot play instead: orvan sim %s --bot auto\n",
               o.level.c_str());
  return kNoDisplay;
}

#else

int RunPlay(const PlayOptions& o, std::FILE* out, std::FILE* err) {
  Log::SetQuiet(!o.log);
  std::string why;
  if (!sdl::Window::DisplayAvailable(why)) {
    std::fprintf(err, "orvan: %s, so no window can open.\n", why.c_str());
    return kNoDisplay;
  }
  // "player" (or no name): the player alone plays (the demo menu's path).
  const bool playerOnly = o.bot.empty() || o.bot == "player";
  std::unique_ptr<Bot> bot = playerOnly ? nullptr : MakeBot(o.bot);
  if (!bot && !playerOnly) {
    std::fprintf(err, "unknown bot \"%s\"\n", o.bot.c_str());
    return 2;
  }
  InputScript script;
  if (!o.script.empty()) {
    std::vector<std::string> errors;
    auto s = InputScript::Load(o.script, &errors);
    if (!s) {
      for (auto& e : errors) std::fprintf(err, "%s\n", e.c_str());
      return 1;
    }
    script = std::move(*s);
  }
  // Scripted runs (a script, a frame count or a screenshot) step a fixed 1/60 s and show only
  // what is asked for, so they replay the same every time: they take the default settings too.
  const bool scripted = !o.script.empty() || o.frames >= 0 || !o.screenshot.empty();
  const Settings settings = scripted ? Settings() : Settings::Load();
  // A scripted run's perk purchases stay in memory: they must not reach the player's store and
  // change the next run.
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
  sdl::Window window;
  if (!window.Open(wo, why)) {
    std::fprintf(err, "orvan: %s\n", why.c_str());
    return why.rfind("no display", 0) == 0 ? kNoDisplay : 1;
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

  Random::Seed(o.seed);
  // Scenes in folders under scenes/ (the menus) load by name too.
  const bool sceneInFolder = o.level.find('/') != std::string::npos && !o.level.ends_with(".json") &&
                             std::filesystem::is_regular_file(Resources::AssetRoot() + "/scenes/" + o.level + ".json");
  if (sceneInFolder ? !SceneManager::LoadSceneNow(o.level) : !LoadLevel(o.level, err)) {
    if (sceneInFolder) std::fprintf(err, "%s: the scene could not be loaded\n", o.level.c_str());
    painter.Shutdown();
    renderer.Shutdown();
    return 1;
  }
  // Every scene the player reaches (menu, level, restart, next level) is dressed as it loads.
  SceneDressing::Begin([&settings] {
    PrepareLevelForPlayer();
    AudioManager::SetMusicVolume(static_cast<float>(settings.musicVolume) / 100.0f);
    AudioManager::SetSFXVolume(static_cast<float>(settings.soundVolume) / 100.0f);
  });

  std::vector<SoundCommand> sounds;
  const float fixedDt = 1.0f / 60.0f;
  auto last = std::chrono::steady_clock::now();
  long frame = 0;
  double renderSeconds = 0;
  long rendered = 0;
  bool begun = false;
  // A pointing bot writes into the same script the loop applies.
  struct WindowBotInput final : BotInput {
    InputScript& script;
    long next = 0;
    explicit WindowBotInput(InputScript& s) : script(s) {}
    InputScript& Script() override { return script; }
    long NextFrame() const override { return next; }
  } botInput(script);
  InputState& in = Input::State();
  in.SetBindings(settings.keys);
  bool open = true;
  while (open && (o.frames < 0 || frame < o.frames)) {
    auto now = std::chrono::steady_clock::now();
    float dt = scripted ? fixedDt : std::clamp(std::chrono::duration<float>(now - last).count(), 0.0001f, 0.1f);
    last = now;
    in.BeginFrame(dt);
    // Scripted runs take the script's input only: a stray pointer over the window must not
    // change the replay.
    InputState ignored;
    open = window.PumpEvents(scripted ? ignored : in);
    // The bot goes first, as in the simulator: what it points at this frame is in the script.
    if (begun && bot) bot->Frame();
    script.ApplyFrame(frame, in);
    Engine::Frame(dt);
    SceneDressing::AfterFrame();
    if (!begun) {
      botInput.next = frame + 1;
      if (bot) bot->Begin(botInput);
      begun = true;
    }
    Presentation::TakeSoundCommands(sounds);
    Vec3 ear;
    Quat earTurn;
    if (const Camera* c = Camera::main()) {
      ear = c->gameObject().position();
      earTurn = c->gameObject().rotation();
    }
    sound.Play(sounds, ear, earTurn);
    ++frame;
    botInput.next = frame;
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
  // The level goes the way a scene change would take it (what must be written is written then).
  SceneDressing::End();
  Engine::Reset();
  in.SetBindings(KeyBindings::Defaults());
  CrashNote::Uninstall();
  Log::CloseFile();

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
