// The screen the game is shown on, as the backend reports it: size in pixels, pixel scale and
// the safe area. Screen coordinates are pixels from the bottom-left corner, y up. Headless runs
// use a virtual 1280x720 screen.
#pragma once

#include "platform/math.h"

namespace plat {

struct ScreenInfo {
  int width = 1280, height = 720;  // pixels
  // Pixels per layout unit: 1 on an ordinary desktop screen, 2 or 3 on a phone or a
  // high-density display, so interface sizes can be given in units that look the same.
  float scale = 1;
  // The part of the screen not covered by notches, rounded corners or system bars, in pixels
  // from the bottom-left corner; the whole screen on a desktop.
  Rect safeArea{0, 0, 1280, 720};
  constexpr bool operator==(const ScreenInfo&) const = default;
};

class Screen {
 public:
  static int width();
  static int height();
  static float scale();
  static Rect safeArea();
  static const ScreenInfo& info();

  // Backends: the screen has changed (first frame, window resized, moved to another display).
  // Sizes below 1 pixel become 1, a scale that is not a positive number becomes 1, and the safe
  // area is clipped to the screen (an empty one means the whole screen).
  static void Set(const ScreenInfo& screen);
  // A plain screen of this size: scale 1, all of it safe.
  static void SetSize(int width, int height);
};

}  // namespace plat
