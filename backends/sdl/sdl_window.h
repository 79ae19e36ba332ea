// The windowed client's window: an SDL2 window with an OpenGL 3.3 core context (OpenGL ES 3.0
// where asked), high-DPI aware, fullscreen on F11 or Alt+Enter; and the player's input from it
// (mouse, keys, wheel, touches, game controllers) fed into the engine's InputState each frame.
#pragma once

#include <string>

#include "platform/input.h"

struct SDL_Window;
union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;

namespace plat::sdl {

struct WindowOptions {
  std::string title = "Orvan";
  int width = 1280, height = 720;  // in the desktop's units (points)
  bool fullscreen = false;
  bool hidden = false;  // tests and screenshots: no window shown on a desktop
  bool gles = false;
  bool vsync = true;
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window and makes its GL context current. False with the reason; "no display" is
  // said as such (SDL would otherwise quietly pick its off-screen driver).
  bool Open(const WindowOptions& options, std::string& why);
  void Close();
  // Whether a display can be used without opening anything: DISPLAY or WAYLAND_DISPLAY is
  // set, or SDL_VIDEODRIVER names a driver. `why` says what is missing.
  static bool DisplayAvailable(std::string& why);

  // Reads the pending window events into `input` (the frame was begun by the caller). Returns
  // false once the player closed the window.
  bool PumpEvents(InputState& input);
  void SwapBuffers();
  void ToggleFullscreen();
  bool fullscreen() const;

  int pixelWidth() const { return pixelW_; }
  int pixelHeight() const { return pixelH_; }
  const std::string& videoDriver() const { return driver_; }
  bool gles() const { return gles_; }
  int controllerCount() const;

 private:
  void UpdateScreen();
  void HandleEvent(const SDL_Event& e, InputState& input);
  void OpenController(int joystickIndex);
  void CloseController(int instanceId, InputState& input);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int pixelW_ = 0, pixelH_ = 0, windowW_ = 0, windowH_ = 0;
  bool gles_ = false;
  bool quit_ = false;
  std::string driver_;
  struct Pad {
    SDL_GameController* controller = nullptr;
    int instanceId = -1;
  };
  Pad pads_[4];
  float triggers_ = 0;
};

}  // namespace plat::sdl
