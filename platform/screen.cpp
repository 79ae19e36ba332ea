/*
 * Holds the one screen record that the getters read. Set repairs a report in a local copy and
 * stores it last, so the getters can return its values unchecked.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace {
ScreenInfo g_screen;
}

int Screen::width() { return g_screen.width; }
int Screen::height() { return g_screen.height; }
float Screen::scale() { return g_screen.scale; }
Rect Screen::safeArea() { return g_screen.safeArea; }
const ScreenInfo& Screen::info() { return g_screen; }

void Screen::Set(const ScreenInfo& s) {
  ScreenInfo n = s;
  n.width = std::max(1, s.width);
  n.height = std::max(1, s.height);
  if (!(std::isfinite(s.scale) && s.scale > 0)) n.scale = 1;
  const float w = static_cast<float>(n.width), h = static_cast<float>(n.height);
  Rect a = s.safeArea;
  bool finite = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.width) && std::isfinite(a.height);
  // Clamping the edges rather than the size keeps just the visible part: on a screen 100 wide, x
  // -10 with width 50 gives edges 0 and 40. A non-finite number leaves all edges at 0, which the
  // next step treats as empty.
  float x0 = finite ? std::clamp(a.x, 0.0f, w) : 0, y0 = finite ? std::clamp(a.y, 0.0f, h) : 0;
  float x1 = finite ? std::clamp(a.x + a.width, 0.0f, w) : 0, y1 = finite ? std::clamp(a.y + a.height, 0.0f, h) : 0;
  n.safeArea = (x1 > x0 && y1 > y0) ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{0, 0, w, h};
  g_screen = n;
}

void Screen::SetSize(int width, int height) {
  Set({width, height, 1, Rect{0, 0, static_cast<float>(width), static_cast<float>(height)}});
}

}  // namespace plat
