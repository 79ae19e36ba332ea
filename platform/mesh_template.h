// Mesh templates: the shapes the world is drawn with, made from primitives in data. A template
// (assets/Resources/<path>.json) lists parts, each a primitive with an offset, a turn, a size
// and a colour; a MeshRenderer names one in its `mesh` field. Parts marked "turret" turn with
// the renderer's pose about the template's turret pivot, so a tower's gun can follow its target.
//
//   {"turretPivot": [0, 1, 0],
//    "parts": [{"shape": "cylinder", "position": [0, 0.3, 0], "scale": [1.2, 0.6, 1.2], "color": "grey"},
//              {"shape": "box", "position": [0, 0.9, 0.4], "scale": [0.2, 0.2, 0.8], "color": "vermillion",
//               "shade": 0.8, "turret": true}]}
//
// Colours are [r, g, b] or [r, g, b, a] or a palette name (the colour-blind-safe palette below),
// optionally darkened or lightened by "shade". A broken or missing template is reported once by
// name and drawn as a stand-in (a magenta box with a yellow top), so it is seen and not hidden.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace plat {

enum class MeshShape : uint8_t { Box = 0, Sphere, Cylinder, Cone, Capsule, Quad, Count };
// "box" (also "cube"), "sphere", "cylinder", "cone", "capsule", "quad"; false for another name.
bool MeshShapeFromName(std::string_view name, MeshShape& out);

// Okabe and Ito's palette: told apart by people with any common colour-vision deficiency.
// Levels and templates name these; brightness and shape carry the rest.
Color PaletteColour(std::string_view name, bool* found = nullptr);

struct MeshPart {
  MeshShape shape = MeshShape::Box;
  Vec3 position;  // of the part's centre, in the object's space
  Quat rotation;
  Vec3 scale{1, 1, 1};  // the primitive fits the unit box before scaling
  Color color;
  bool turret = false;  // turns with MeshRenderer::turretRotation about turretPivot
  bool glow = false;    // unlit (lamps, crystals, energy)
};

struct MeshTemplate {
  std::string path;
  std::vector<MeshPart> parts;
  Vec3 turretPivot;
  bool standIn = false;  // the file was missing or broken
};

class MeshTemplates {
 public:
  // The template for a mesh name: a built-in primitive name gives one white part; any other name
  // is a resource path, read once per process. Never fails (see the stand-in above). The
  // reference stays valid until Clear.
  static const MeshTemplate& Get(std::string_view name);
  // Reads a template from JSON text; problems go to `error` (empty when fine).
  static MeshTemplate Parse(std::string_view path, std::string_view json, std::string& error);
  static MeshTemplate StandIn(std::string_view path);
  static void Clear();
};

}  // namespace plat
