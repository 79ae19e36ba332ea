// The windowed session: a level (or a recording) played in an SDL2 window, drawn by the OpenGL
// renderer, with OpenAL sound. Built into the client module (app/window_play.h).
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "app/play.h"
#include "app/recording.h"
#include "app/trace.h"
#include "app/version.h"
#include "app/window_play.h"
#include "backends/gl/renderer.h"
#include "backends/gl/ui_painter.h"
#include "backends/headless/input_script.h"
#include "backends/sdl/image_file.h"
#include "backends/sdl/openal_sound.h"
#include "backends/sdl/sdl_window.h"
#include "core/common.h"
#include "platform/backend.h"
#include "platform/crash_note.h"
#include "platform/dirs.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "support/audio_manager.h"
#include "support/level_view.h"
#include "ui/level_interface.h"

namespace orvan::app {

namespace {

int PlayInWindow(const PlayOptions& o, std::FILE* out, std::FILE* err) {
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

}  // namespace

extern "C" __attribute__((visibility("default"))) int orvan_client_play_v1(const PlayOptions* options, std::FILE* out,
                                                                            std::FILE* err) {
  return PlayInWindow(*options, out, err);
}

}  // namespace orvan::app
