/*
 * Opens an SDL window with a GL context and turns SDL's events and controller readings into the
 * engine's input. Open starts SDL, then the window, then the context; Close takes them down again.
 * On each call PumpEvents drains SDL's queue through HandleEvent and then samples the sticks and
 * triggers of the open pads. Input passes through a Feed, which updates the InputState first and
 * the recorder second. UpdateScreen measures the window and publishes its size to Screen, and the
 * conversion of mouse and touch positions depends on those sizes, so it must run after a size
 * change.
 */
#include "backends/sdl/sdl_window.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "backends/headless/input_script.h"
#include "platform/log.h"
#include "platform/screen.h"

namespace plat::sdl {

namespace {

// Letters and digits are computed, not listed: SDLK_c lies 2 past SDLK_a, so it becomes 'A' + 2 =
// 'C'. This needs Key's letters and digits to hold their upper-case ASCII codes and Key's F1 to
// F12 to be consecutive. A keycode with no match gives Key::None, which HandleEvent drops.
Key KeyFromSdl(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>('0' + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Return;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_RCTRL: return Key::RightControl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    default: return Key::None;
  }
}

// SDL counts the middle button as 2 and the right one as 3, while the game has right as 1 and
// middle as 2, so the number can't be passed through. For -1 the caller still moves the pointer
// but sends no press.
int MouseButtonFromSdl(uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

// Stick values with a dead zone, -1..1.
float Stick(SDL_GameController* c, SDL_GameControllerAxis a) {
  // The raw axis runs from -32768 to 32767, so full tilt one way comes out just under -1; the
  // clamp below trims that.
  float v = static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.0f;
  // A raw 5000 gives about 0.15 and reads as exactly 0; a raw 6554 gives 0.2 and passes unscaled,
  // so the value steps from 0 to 0.18 at the edge of the zone.
  if (std::fabs(v) < 0.18f) return 0;
  return std::clamp(v, -1.0f, 1.0f);
}

}  // namespace

// Works after an explicit Close too, which leaves the pointers null.
Window::~Window() { Close(); }

bool Window::DisplayAvailable(std::string& why) {
  // A variable that is set but empty counts as not set, here and in Open.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && *driver) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if ((x && *x) || (wl && *wl)) return true;
  why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  return false;
}

bool Window::Open(const WindowOptions& o, std::string& why) {
  // Hints come before SDL_Init so that they hold from the start. With these two off, a tap arrives
  // as finger events alone and a mouse click makes no finger events, so one action isn't handled
  // twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // the game has its own tap-to-click rule
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Controllers keep reporting while another window has the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    why = std::string("the window system could not start: ") + SDL_GetError();
    return false;
  }
  // SDL may return null here, which a std::string can't be built from.
  driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  // With no display and no driver asked for, SDL picks its off-screen driver on its own: that
  // is no window a player can see.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // Someone who sets SDL_VIDEODRIVER=offscreen gets that driver; it is refused when SDL chose it
  // unasked.
  if (driver_ == "offscreen" && !(asked && *asked)) {
    why = "no display: SDL found none and would draw off screen";
    SDL_Quit();
    return false;
  }
  gles_ = o.gles;
  // The GL attributes must be set before SDL_CreateWindow, because the window's pixel format is
  // chosen from them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles_ ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles_ ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // With high DPI allowed, the drawable can have more pixels than the window has units, which is
  // why UpdateScreen asks for both sizes.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
  // Desktop fullscreen covers the screen at its current mode and doesn't switch the resolution.
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!window_) {
    why = std::string("the window could not open: ") + SDL_GetError();
    SDL_Quit();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    why = std::string(gles_ ? "no OpenGL ES 3.0 context: " : "no OpenGL 3.3 core context: ") + SDL_GetError();
    // Undoes the steps so far. window_ must be null afterwards, or a later Close would destroy the
    // window and quit SDL a second time.
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  // The swap interval belongs to the current context, so it follows SDL_GL_MakeCurrent.
  SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
  for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
  UpdateScreen();
  // Lets a window that was quit and closed be opened again; otherwise PumpEvents would return
  // false at once.
  quit_ = false;
  return true;
}

// The order matters: controllers and the context go while SDL and the window still exist, and
// SDL_Quit comes last. It is tied to window_, so a second Close, or one after a failed Open, does
// not quit SDL again.
void Window::Close() {
  for (Pad& p : pads_)
    if (p.controller) {
      SDL_GameControllerClose(p.controller);
      p = {};
    }
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
  }
}

// The drawable is measured in pixels and the window in desktop units: 2560 pixels over 1280 units
// gives a scale of 2. The published size is at least 1 by 1, so code dividing by it meets no zero,
// while pixelW_ and pixelH_ keep what SDL reported. The safe area is the whole drawable.
void Window::UpdateScreen() {
  SDL_GL_GetDrawableSize(window_, &pixelW_, &pixelH_);
  SDL_GetWindowSize(window_, &windowW_, &windowH_);
  ScreenInfo s;
  s.width = std::max(1, pixelW_);
  s.height = std::max(1, pixelH_);
  s.scale = windowW_ > 0 ? static_cast<float>(pixelW_) / static_cast<float>(windowW_) : 1.0f;
  s.safeArea = {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
  Screen::Set(s);
}

void Window::ToggleFullscreen() {
  if (!window_) return;
  // SDL's desktop-fullscreen flag includes the plain fullscreen bit, so this test is true for
  // either kind.
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // Measures at once, so the new size doesn't wait for the resize event to be pumped.
  UpdateScreen();
}

bool Window::fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::SwapBuffers() {
  if (window_) SDL_GL_SwapWindow(window_);
}

int Window::controllerCount() const {
  int n = 0;
  for (const Pad& p : pads_) n += p.controller ? 1 : 0;
  return n;
}

// Takes a device index, which is a position in SDL's current list. A joystick SDL has no
// controller mapping for is ignored, and so is a controller that finds all four slots taken.
void Window::OpenController(int index) {
  if (!SDL_IsGameController(index)) return;
  for (Pad& p : pads_) {
    if (p.controller) continue;
    p.controller = SDL_GameControllerOpen(index);
    if (!p.controller) return;
    // The instance id is kept because the removal event names the controller by it, and device
    // indices shift as devices come and go.
    p.instanceId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p.controller));
    Log::Message(std::string("controller connected: ") + (SDL_GameControllerName(p.controller) ? SDL_GameControllerName(p.controller) : "?"));
    return;
  }
}

// Feeds the input state and tells a recorder each event as the script format holds it.
class Window::Feed {
 public:
  // Both arguments are held by reference, so a Feed must not outlive them; PumpEvents makes one on
  // its stack for a single call.
  Feed(InputState& in, const std::function<void(const InputEvent&)>& record) : in_(in), record_(record) {}
  Vec2 WindowToScreen(Vec2 p, Vec2 size) const { return in_.WindowToScreen(p, size); }
  Key KeyFor(Action a) const { return in_.KeyFor(a); }
  void CancelAllTouches() {
    in_.CancelAllTouches();
    Tell(InputEvent::Type::TouchCancelAll);
  }
  void MouseButton(int b, bool down) {
    in_.MouseButton(b, down);
    Tell(InputEvent::Type::MouseButton, b, {}, Key::None, down);
  }
  void SetKey(Key k, bool down) {
    in_.SetKey(k, down);
    Tell(InputEvent::Type::Key, 0, {}, k, down);
  }
  void MouseMove(Vec2 p) {
    in_.MouseMove(p);
    Tell(InputEvent::Type::MouseMove, 0, p);
  }
  void Scroll(float notches) {
    in_.Scroll(notches);
    Tell(InputEvent::Type::Scroll, 0, {}, Key::None, false, notches);
  }
  void TouchDown(int id, Vec2 p) {
    in_.TouchDown(id, p);
    Tell(InputEvent::Type::TouchDown, id, p);
  }
  void TouchMove(int id, Vec2 p) {
    in_.TouchMove(id, p);
    Tell(InputEvent::Type::TouchMove, id, p);
  }
  void TouchUp(int id, Vec2 p) {
    in_.TouchUp(id, p);
    Tell(InputEvent::Type::TouchUp, id, p);
  }
  void SetPadButton(PadButton b, bool down) {
    in_.SetPadButton(b, down);
    Tell(InputEvent::Type::PadButton, static_cast<int>(b), {}, Key::None, down);
  }
  void PadStick(Vec2 v) {
    // PumpEvents sends the stick on each call while a pad is connected. Dropping unchanged values
    // keeps a resting stick, which the dead zone makes exactly 0, from filling the recording. The
    // comparison must come before the state is updated.
    if (v.x == in_.padStick().x && v.y == in_.padStick().y) return;
    in_.PadStick(v);
    Tell(InputEvent::Type::PadStick, 0, v);
  }
  // Builds its own event because Tell has no parameter for the axis name. Unlike PadStick it
  // passes repeated values on.
  void Axis(const char* name, float v) {
    in_.Axis(name, v);
    if (!record_) return;
    InputEvent e;
    e.type = InputEvent::Type::Axis;
    e.axis = name;
    e.value = v;
    record_(e);
  }

 private:
  // An empty recorder means nothing is being recorded. The id field carries the mouse button, the
  // finger or the pad button, depending on the type.
  void Tell(InputEvent::Type t, int id = 0, Vec2 pos = {}, Key key = Key::None, bool down = false, float value = 0) {
    if (!record_) return;
    InputEvent e;
    e.type = t;
    e.id = id;
    e.pos = pos;
    e.key = key;
    e.down = down;
    e.value = value;
    record_(e);
  }
  InputState& in_;
  const std::function<void(const InputEvent&)>& record_;
};

void Window::CloseController(int instanceId, Feed& input) {
  for (Pad& p : pads_)
    if (p.controller && p.instanceId == instanceId) {
      SDL_GameControllerClose(p.controller);
      // Frees the slot for the next controller that is plugged in.
      p = {};
      // A pulled-out pad leaves nothing held.
      input.Axis("Horizontal", 0);
      // Once the last pad is gone PumpEvents stops writing the axes, so without these zeros the
      // last tilt would stay. If another pad remains, the same PumpEvents call sets them again
      // from its sticks.
      input.Axis("Vertical", 0);
      input.Axis("Turn X", 0);
      input.Axis("Turn Y", 0);
      input.MouseButton(0, false);
      for (int b = 0; b < kPadButtonCount; ++b) input.SetPadButton(static_cast<PadButton>(b), false);
      input.PadStick({});
      Log::Message("controller disconnected");
    }
}

void Window::HandleEvent(const SDL_Event& e, Feed& in) {
  // Mouse events come in window units, not pixels, so the conversion is given the window size.
  Vec2 win{static_cast<float>(windowW_), static_cast<float>(windowH_)};
  auto toScreen = [&](float x, float y) { return in.WindowToScreen({x, y}, win); };
  switch (e.type) {
    case SDL_QUIT:
      // Only marks the wish to quit; the rest of the queue is still handled before PumpEvents
      // returns false.
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      // One resize can send both events; the second merely measures again.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) UpdateScreen();
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // A button let go over another window may not be reported here, so focus loss releases the
        // buttons and touches itself.
        in.CancelAllTouches();
        for (int b = 0; b < kMouseButtonCount; ++b) in.MouseButton(b, false);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      bool down = e.type == SDL_KEYDOWN;
      // Repeats are left out, or holding F11 would flip the window back and forth. The break keeps
      // the press from the game, so Alt+Enter doesn't also act as Return.
      if (down && !e.key.repeat &&
          (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
        ToggleFullscreen();
        break;
      }
      Key k = KeyFromSdl(e.key.keysym.sym);
      // Key repeat is dropped, so a held key is a single press until it is released.
      if (k != Key::None && !e.key.repeat) in.SetKey(k, down);
      break;
    }
    case SDL_MOUSEMOTION:
      // A mouse event that SDL made from a touch is skipped, since the finger cases below handle
      // that touch.
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      in.MouseMove(toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      int b = MouseButtonFromSdl(e.button.button);
      // The pointer moves first, so the press counts at the place it happened even when no motion
      // event came before it.
      in.MouseMove(toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      if (b >= 0) in.MouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // preciseY keeps the fractions of smooth wheels and touchpads; when it is 0 the whole
      // notches in y are used.
      float y = e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
      // With natural scrolling SDL reports the direction flipped; negating it keeps the sign the
      // same for both settings.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      in.Scroll(y);
      break;
    }
    // On a screen of 800 by 600, a touch at 0.25, 0.1 becomes (200, 540).
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Normalised 0..1 from the top-left corner; the screen is pixels from the bottom-left.
      Vec2 p{e.tfinger.x * static_cast<float>(Screen::width()), (1 - e.tfinger.y) * static_cast<float>(Screen::height())};
      // SDL's finger id has 64 bits; the mask cuts it to a non-negative int, and the same finger
      // keeps the same number from down to up.
      int id = static_cast<int>(e.tfinger.fingerId & 0x7fffffff);
      if (e.type == SDL_FINGERDOWN) in.TouchDown(id, p);
      else if (e.type == SDL_FINGERMOTION) in.TouchMove(id, p);
      else in.TouchUp(id, p);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // Here `which` is a device index, but in the removal event below it is an instance id; the
      // two must not be swapped.
      OpenController(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      CloseController(e.cdevice.which, in);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      // A presses the focused button (or selects where the pointer is), B backs out, the d-pad
      // moves the interface's focus (platform/widget.h).
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A: in.SetPadButton(PadButton::A, down); break;
        case SDL_CONTROLLER_BUTTON_B: in.SetPadButton(PadButton::B, down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: in.SetPadButton(PadButton::DPadUp, down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: in.SetPadButton(PadButton::DPadDown, down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: in.SetPadButton(PadButton::DPadLeft, down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: in.SetPadButton(PadButton::DPadRight, down); break;
        // The other buttons press the key the player gave their action, so they follow a rebinding.
        case SDL_CONTROLLER_BUTTON_START: in.SetKey(in.KeyFor(Action::Cancel), down); break;
        case SDL_CONTROLLER_BUTTON_X: in.SetKey(in.KeyFor(Action::Fire), down); break;
        case SDL_CONTROLLER_BUTTON_Y: in.SetKey(in.KeyFor(Action::Reload), down); break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: in.SetKey(in.KeyFor(Action::PreviousWeapon), down); break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: in.SetKey(in.KeyFor(Action::NextWeapon), down); break;
        default: break;
      }
      break;
    }
    default:
      break;
  }
}

// The queue is emptied before the sticks are read, so a controller added or removed in this call
// is already accounted for in the sampling.
bool Window::PumpEvents(InputState& state, const std::function<void(const InputEvent&)>& record) {
  Feed in(state, record);
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e, in);
  // Sticks and triggers are read as they stand: the first stick pans, the second turns, the
  // triggers zoom.
  float h = 0, v = 0, tx = 0, ty = 0, zoom = 0;
  // Pads are summed, so any of them can steer. SDL's vertical axes grow downwards, hence the
  // subtraction for up.
  for (const Pad& p : pads_) {
    if (!p.controller) continue;
    h += Stick(p.controller, SDL_CONTROLLER_AXIS_LEFTX);
    v -= Stick(p.controller, SDL_CONTROLLER_AXIS_LEFTY);
    tx += Stick(p.controller, SDL_CONTROLLER_AXIS_RIGHTX);
    ty -= Stick(p.controller, SDL_CONTROLLER_AXIS_RIGHTY);
    // Triggers run from 0 to 32767, so one pad gives -1 to 1, and both triggers fully pressed
    // cancel out.
    zoom += (static_cast<float>(SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) -
             static_cast<float>(SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT))) /
            32767.0f;
  }
  if (controllerCount() > 0) {
    // Two pads pushed to 0.8 the same way add up to 1.6, which is cut to 1.
    in.Axis("Horizontal", std::clamp(h, -1.0f, 1.0f));
    in.Axis("Vertical", std::clamp(v, -1.0f, 1.0f));
    in.Axis("Turn X", tx);
    in.Axis("Turn Y", ty);
    in.PadStick({std::clamp(h, -1.0f, 1.0f), std::clamp(v, -1.0f, 1.0f)});
    // The threshold ignores triggers that don't rest quite at 0. A half-pressed right trigger
    // sends 0.015 on each call for as long as it is held.
    if (std::fabs(zoom) > 0.05f) in.Axis("Mouse ScrollWheel", zoom * 0.03f);
  }
  return !quit_;
}

}  // namespace plat::sdl
