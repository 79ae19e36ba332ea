// The browser game: the page's canvas, the shared GL renderer on WebGL2, sound through
// Emscripten's OpenAL, and the player's session from the demo menu on, one game frame per
// animation frame of the page. web/index.html passes the page's query as the arguments:
//   level=NAME   start in this scene (default: the demo menu)
//   seed=N       the game's random seed (default 1)
//   bot=NAME     let a bot play (default: the player alone)
//   lockstep=1   frames run only when the page asks (orvan_step), each 1/60 s: scripted tests
//   events=1     write the event trace (read it with orvan_finish_trace and FS.readFile)
//   log=1        every line of the game's log in the browser's console, not only its warnings
// The page is told when the first frame is on the canvas (Module.orvanReady).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/play.h"
#include "app/trace.h"
#include "backends/gl/gl_api.h"
#include "backends/gl/renderer.h"
#include "backends/gl/ui_painter.h"
#include "backends/sdl/openal_sound.h"
#include "backends/web/web_canvas.h"
#include "platform/backend.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/settings.h"
#include "platform/json_text.h"
#include "platform/widget.h"
#include "support/audio_manager.h"

namespace {

using namespace plat;
using orvan::app::PlayerSession;

constexpr const char* kTracePath = "/orvan-events.jsonl";
constexpr float kFixedStep = 1.0f / 60.0f;

EM_JS(void, orvan_log_to_console, (int level, const char* text), {
  var t = UTF8ToString(text);
  if (level >= 2) console.error(t);
  else if (level == 1) console.warn(t);
  else console.log(t);
});

EM_JS(void, orvan_tell_page_ready, (), {
  if (Module.orvanReady) Module.orvanReady();
});

// The game cannot start here: the page says why instead of its progress bar.
EM_JS(void, orvan_tell_page_failed, (const char* why), {
  if (Module.onAbort) Module.onAbort(UTF8ToString(why));
});

int Fail(const std::string& why) {
  Log::Error("orvan: " + why);
  orvan_tell_page_failed(why.c_str());
  return 1;
}

// The page's sound stops while it is hidden and goes on when it is shown.
EM_JS(void, orvan_pause_audio, (int paused), {
  try {
    for (var id in AL.contexts) {
      var c = AL.contexts[id];
      if (c && c.audioCtx) paused ? c.audioCtx.suspend() : c.audioCtx.resume();
    }
  } catch (e) {
  }
});

struct Game {
  web::Canvas canvas;
  // Made again when the browser gives back a lost drawing context (phones take it from pages in
  // the background): everything they held on the old one is gone.
  std::unique_ptr<gl::Renderer> renderer;
  std::unique_ptr<gl::UiPainter> painter;
  gl::RenderSettings renderSettings;
  bool contextLost = false;
  sdl::OpenAlSound sound;
  orvan::app::GameTrace trace;
  PlayerSession session;
  std::vector<InputEvent> events;
  std::vector<SoundCommand> sounds;
  bool lockstep = false;
  bool shownFirst = false;
  bool wasHidden = false;
  double last = 0;           // the page's clock at the previous frame, ms
  double lastFrameMs = 0;    // game and drawing time of the last frame
};

Game* g_game = nullptr;

void GameFrame(Game& g, float dt) {
  g.session.Frame(dt, [&g](InputState& in) {
    g.canvas.TakeEvents(g.events);
    for (const InputEvent& e : g.events) e.ApplyTo(in);
  });
  Presentation::TakeSoundCommands(g.sounds);
  Vec3 ear;
  Quat earTurn;
  if (const Camera* c = Camera::main()) {
    ear = c->gameObject().position();
    earTurn = c->gameObject().rotation();
  }
  g.sound.Play(g.sounds, ear, earTurn);
}

// The renderer and the interface painter on the current context; false with the reason.
bool StartDrawing(Game& g, std::string& why) {
  g.renderer = std::make_unique<gl::Renderer>();
  g.painter = std::make_unique<gl::UiPainter>();
  if (!g.renderer->Init(g.renderSettings, why) || !g.painter->Init(true, why)) return false;
  gl::UiPainter* painter = g.painter.get();
  g.renderer->SetOverlay([painter](int w, int h) {
    painter->Draw(w, h, static_cast<float>(w) / static_cast<float>(std::max(1, Screen::width())));
  });
  return true;
}

EM_BOOL OnContextLost(int, const void*, void* user) {
  static_cast<Game*>(user)->contextLost = true;
  Log::Warning("orvan: the browser took the drawing context away; the game waits for it");
  return EM_TRUE;  // asks for it back
}

EM_BOOL OnContextRestored(int, const void*, void* user) {
  Game& g = *static_cast<Game*>(user);
  std::string why;
  if (!StartDrawing(g, why)) {
    Log::Error("orvan: drawing cannot start again: " + why);
    return EM_TRUE;
  }
  g.contextLost = false;
  Log::Message("orvan: the drawing context is back");
  return EM_TRUE;
}

void Draw(Game& g) {
  if (g.contextLost) return;
  g.renderer->Render(g.canvas.pixelWidth(), g.canvas.pixelHeight());
  if (!g.shownFirst) {
    g.shownFirst = true;
    orvan_tell_page_ready();
  }
}

void AnimationFrame() {
  Game& g = *g_game;
  const double now = emscripten_get_now();
  if (g.canvas.hidden()) {
    // Paused: no game time passes while nobody can see the game.
    if (!g.wasHidden) orvan_pause_audio(1);
    g.wasHidden = true;
    g.last = now;
    return;
  }
  if (g.wasHidden) {
    orvan_pause_audio(0);
    g.wasHidden = false;
  }
  g.canvas.UpdateScreen();
  if (g.lockstep) {
    if (!g.shownFirst) Draw(g);
    return;
  }
  const float dt = g.last > 0 ? std::clamp(static_cast<float>((now - g.last) / 1000.0), 0.0001f, 0.1f) : kFixedStep;
  g.last = now;
  GameFrame(g, dt);
  Draw(g);
  g.lastFrameMs = emscripten_get_now() - now;
}

std::string Argument(int argc, char** argv, std::string_view name, std::string fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == std::string("--") + std::string(name)) return argv[i + 1];
  return fallback;
}

}  // namespace

extern "C" {

// Runs `frames` game frames of 1/60 s each with the input that came since, then draws the last
// one; returns the frames run in all. For scripted sessions (lockstep=1).
EMSCRIPTEN_KEEPALIVE long orvan_step(int frames) {
  Game& g = *g_game;
  const double t0 = emscripten_get_now();
  g.canvas.UpdateScreen();
  for (int i = 0; i < frames; ++i) GameFrame(g, kFixedStep);
  Draw(g);
  g.lastFrameMs = frames > 0 ? (emscripten_get_now() - t0) / frames : 0;
  return g.session.frame();
}

// Runs `frames` frames of 1/60 s, drawing every one, and waits for the drawing to finish:
// the milliseconds each frame took on average.
EMSCRIPTEN_KEEPALIVE double orvan_measure_frames(int frames) {
  Game& g = *g_game;
  const double t0 = emscripten_get_now();
  for (int i = 0; i < frames; ++i) {
    GameFrame(g, kFixedStep);
    Draw(g);
    uint8_t pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);  // waits until the frame is drawn
  }
  return frames > 0 ? (emscripten_get_now() - t0) / frames : 0;
}

EMSCRIPTEN_KEEPALIVE double orvan_last_frame_ms() { return g_game ? g_game->lastFrameMs : 0; }
EMSCRIPTEN_KEEPALIVE long orvan_frame() { return g_game ? g_game->session.frame() : 0; }

// What the interface shows now, for tests that look for a panel or a button: a JSON list of
// {"path": "HUD/Spawn/ButSpawn", "rect": [x, y, w, h], "alpha": a, "text": t} for every widget
// drawn, with rectangles in screen pixels from the bottom-left corner. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* orvan_widgets() {
  static std::string out;
  out = "[";
  for (const Widget* w : Presentation::widgets()) {
    if (w->alpha <= 0) continue;
    std::string path(w->gameObject().name());
    for (const Widget* p = w->ParentWidget(); p; p = p->ParentWidget()) path = std::string(p->gameObject().name()) + "/" + path;
    const Text* t = w->gameObject().GetComponent<Text>();
    if (out.size() > 1) out += ",";
    out += "{\"path\":" + JsonQuote(path) + ",\"rect\":[" + std::to_string(w->rect.x) + "," + std::to_string(w->rect.y) + "," +
           std::to_string(w->rect.width) + "," + std::to_string(w->rect.height) + "],\"alpha\":" + std::to_string(w->alpha) +
           ",\"text\":" + JsonQuote(t && t->enabled() ? t->text : std::string()) + "}";
  }
  out += "]";
  return out.c_str();
}

// Ends the event trace: the file kTracePath is complete after it. 1 when it was written.
EMSCRIPTEN_KEEPALIVE int orvan_finish_trace() {
  if (!g_game || !g_game->trace.IsOpen()) return 0;
  return g_game->trace.Close() ? 1 : 0;
}

}  // extern "C"

int main(int argc, char** argv) {
  // The game's log goes to the browser's console: warnings and errors always, the rest with
  // log=1 (as the desktop's --log).
  const bool logAll = Argument(argc, argv, "log", "0") == "1";
  Log::SetQuiet(true);
  Log::SetSink([logAll](const LogLine& l) {
    if (l.level == LogLevel::Message && !logAll) return;
    std::string text = l.context.empty() ? l.text : l.context + ": " + l.text;
    orvan_log_to_console(static_cast<int>(l.level), text.c_str());
  });
  Resources::SetAssetRoot("/assets");
  auto* g = new Game;  // lives as long as the page
  g_game = g;
  g->lockstep = Argument(argc, argv, "lockstep", "0") == "1";
  const std::string level = Argument(argc, argv, "level", "menu/Orvan_DemoMenu");
  const uint64_t seed = std::strtoull(Argument(argc, argv, "seed", "1").c_str(), nullptr, 10);
  const std::string bot = Argument(argc, argv, "bot", "player");
  const bool events = Argument(argc, argv, "events", "0") == "1";

  std::string why;
  if (!g->canvas.Open("#canvas", g->lockstep, why)) return Fail(why);
  // Scripted sessions take the default settings and keep bought perks for the visit only, as the
  // desktop's do: the next run of the same script starts the same.
  const Settings settings = g->lockstep ? Settings() : Settings::Load();
  if (g->lockstep) Preferences::UseMemory();
  g->renderSettings.gles = true;
  g->renderSettings.palette = settings.palette;
  if (!StartDrawing(*g, why)) return Fail(why);
  emscripten_set_webglcontextlost_callback("#canvas", g, EM_TRUE, OnContextLost);
  emscripten_set_webglcontextrestored_callback("#canvas", g, EM_TRUE, OnContextRestored);
  if (!g->sound.Open(why)) Log::Warning("orvan: " + why);
  if (events && !g->trace.Open(kTracePath, why)) Log::Error("orvan: " + why);
  g->session.onDress = [settings] {
    orvan::AudioManager::SetMusicVolume(static_cast<float>(settings.musicVolume) / 100.0f);
    orvan::AudioManager::SetSFXVolume(static_cast<float>(settings.soundVolume) / 100.0f);
  };
  Input::State().SetBindings(settings.keys);
  if (!g->session.Start(level, seed, bot, "", "", stderr)) return Fail(level + " could not be started");
  emscripten_set_main_loop(AnimationFrame, 0, 0);
  return 0;
}
