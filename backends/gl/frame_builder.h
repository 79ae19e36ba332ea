// What the renderer draws in one frame, gathered from the presentation lists on the CPU with no
// GL call: one instance list per (primitive, texture, opaque or see-through) kind, so the number
// of draw calls depends on how many kinds are on screen and never on how many units; the line
// ribbons and particle sprites as vertex data; the view and the sun's shadow view. The GL
// renderer uploads and draws it; benchmarks and tests read it directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "backends/gl/mat4.h"
#include "platform/mesh_template.h"
#include "platform/physics.h"
#include "platform/settings.h"

namespace plat::gl {

// One drawn primitive: its model matrix and colour, texture placement and flags.
struct Instance {
  float model[16];
  float color[4];
  float uv[4];   // offset x, y, scale x, y
  float glow;    // 1: unlit
  float pad[3];
};
static_assert(sizeof(Instance) == 28 * sizeof(float));

struct Batch {
  MeshShape shape = MeshShape::Box;
  std::string texture;  // "" plain; "grid" the platform grid; else an asset path
  bool transparent = false;
  std::vector<Instance> instances;
};

// A line ribbon or particle corner: position and colour.
struct ColourVertex {
  float x, y, z;
  float r, g, b, a;
};

// One sprite: centre, size and colour; drawn as a camera-facing square, turned on screen by
// `angle` (radians, clockwise: where the top of its texture points).
struct Sprite {
  float x, y, z, size;
  float r, g, b, a;
  float angle;
  float pad[3];
};
static_assert(sizeof(Sprite) == 12 * sizeof(float));

// Sprites drawn with one texture ("" a soft round dot): sprites()[first, first + count).
struct SpriteRun {
  std::string texture;
  size_t first = 0, count = 0;
};

struct TerrainPatch {
  uint64_t key = 0;  // identity of the height field (collider and shape), for caching on the GPU
  Vec3 origin;
  int samplesX = 0, samplesZ = 0;
  float cellX = 1, cellZ = 1;
  std::vector<float> heights;
};

struct FrameView {
  bool present = false;
  Vec3 eye;
  Quat rotation;
  Mat4 view, projection, viewProjection;
  Mat4 lightViewProjection;
  Vec3 sunDirection;  // towards the sun
  float blur = 0;     // blur size behind menus; 0 none
};

class FrameBuilder {
 public:
  // Gathers the current frame for a drawable of this many pixels.
  void Build(int pixelWidth, int pixelHeight);
  // Recolours meshes, lines and particles for a colour-blind player (Standard: as authored).
  void SetPalette(ColourPalette p);

  const FrameView& view() const { return view_; }
  // Non-empty batches in the order they are drawn: opaque first, then see-through.
  const std::vector<const Batch*>& batches() const { return ordered_; }
  const std::vector<ColourVertex>& lineTriangles() const { return lines_; }
  const std::vector<Sprite>& sprites() const { return sprites_; }
  // The sprites by texture, one draw call each: as many as the textures on screen.
  const std::vector<SpriteRun>& spriteRuns() const { return spriteRuns_; }
  const std::vector<TerrainPatch>& terrain() const { return terrain_; }
  // Draw calls the frame takes: shadow pass + main pass batches, terrain, lines, particles, post.
  int DrawCallCount() const;
  size_t InstanceCount() const;

 private:
  Batch& BatchFor(MeshShape shape, const std::string& texture, bool transparent);
  void AddMeshes();
  void AddLines();
  void AddParticles();
  void AddTerrain();
  void FitShadow();

  FrameView view_;
  std::vector<Batch> batches_;
  std::vector<const Batch*> ordered_;
  std::vector<ColourVertex> lines_;
  std::vector<Sprite> sprites_;
  std::vector<SpriteRun> spriteRuns_;
  std::vector<std::pair<std::string, std::vector<Sprite>>> spriteGroups_;
  std::vector<TerrainPatch> terrain_;
  std::vector<Vec3> scratch_;
  Vec3 boundsLo_, boundsHi_;
  std::array<float, 9> palette_{};
  bool recolour_ = false;
  bool terrainBuilt_ = false;
  size_t terrainColliders_ = 0;
};

}  // namespace plat::gl
