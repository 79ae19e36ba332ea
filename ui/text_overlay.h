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

  TextOverlay(Vec3 p, std::string m, float s);
  TextOverlay(Vec3 p, std::string m, Color col, float s);

  static Sink<const TextOverlay&>& onTextOverlayE;
};

}  // namespace orvan
