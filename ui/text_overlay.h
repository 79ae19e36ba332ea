// Floating texts: the numbers that rise from a unit when it is damaged or healed. Units make
// them; whoever draws them (the interface) listens to onTextOverlayE.
#pragma once

#include <string>

#include "core/common.h"

namespace orvan {

// A plain record. Making one announces it to the listeners of onTextOverlayE.
struct TextOverlay {
  Vec3 pos;
  std::string msg;
  float scale = 1;
  Color color;
  bool useColor = false;  // false: the interface's default colour

  // Both place the text at p moved by GetScatterPos(), so that numbers of quick hits do not
  // stack on one spot.
  TextOverlay(Vec3 p, std::string m, float s);
  TextOverlay(Vec3 p, std::string m, Color col, float s);
  // Up to 0.75 world units each way: x, y and z drawn in that order from the game's generator.
  static Vec3 GetScatterPos();

  static Sink<const TextOverlay&>& onTextOverlayE;
};

}  // namespace orvan
