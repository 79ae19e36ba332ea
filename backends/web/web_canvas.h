// The page's canvas as the game's window: a WebGL2 context, the canvas kept at the page's size
// times the device pixel ratio (portrait or landscape, on every resize and turn of the phone),
// and the browser's mouse, wheel, keyboard and touch events (each finger by its id, with its
// phases) queued as the game's input events until the next frame takes them. The page hidden
// (another tab, the phone locked) is reported so the frame loop can pause.
#pragma once

#include <string>
#include <vector>

#include "backends/headless/input_script.h"

namespace plat::web {

class Canvas {
 public:
  // `selector`: the canvas element ("#canvas"). `keepPicture` keeps the drawn picture after
  // it is shown, so a test can read it back (slower). False with the reason.
  bool Open(const std::string& selector, bool keepPicture, std::string& why);
  // Matches the canvas's pixels and the game's screen to the page; true when they changed.
  bool UpdateScreen();
  // The input events since the last call, in the order they came.
  void TakeEvents(std::vector<InputEvent>& out);
  bool hidden() const { return hidden_; }
  int pixelWidth() const { return pixelW_; }
  int pixelHeight() const { return pixelH_; }

  // Called by the browser's event handlers.
  void Queue(InputEvent e) { queued_.push_back(std::move(e)); }
  Vec2 ToScreen(double cssX, double cssY) const;
  void SetHidden(bool hidden);
  void ReleaseAll();  // focus lost: every finger and button let go
  void MarkResized() { resized_ = true; }

 private:
  std::string selector_;
  int pixelW_ = 0, pixelH_ = 0;
  double cssW_ = 0, cssH_ = 0;
  bool hidden_ = false;
  bool resized_ = true;
  std::vector<InputEvent> queued_;
};

}  // namespace plat::web
