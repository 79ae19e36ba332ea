// Render data: what a backend draws. The components only hold the data (mesh and material,
// line points and widths, emitted particles) and list themselves for the backend while active
// (platform/backend.h); the headless backend records it so tests can read what a player would see.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fields.h"
#include "platform/live_list.h"
#include "platform/math.h"
#include "platform/scene_object.h"

namespace plat {

// How a surface looks: a colour that tints the texture (or is the surface, without one) and
// where the texture sits on the mesh's texture coordinates (uv * textureScale + textureOffset).
struct Material {
  Color color;
  std::string texture;  // texture asset path; empty: the plain colour
  Vec2 textureOffset;
  Vec2 textureScale{1, 1};
  void DescribeFields(FieldVisitor& v);
  bool operator==(const Material&) const = default;
};

// The built-in meshes a renderer generates; any other mesh name is a mesh template's resource
// path (platform/mesh_template.h). Each fits the unit box around the object's origin: "cube"
// (edge 1), "sphere" (diameter 1), "cylinder", "cone" and "capsule" (diameter 1, height 1 along
// y), "quad" (1 x 1 in the x/z plane, facing up +y, texture u along x and v along z).
inline constexpr const char* kBuiltInMeshes[] = {"cube", "sphere", "cylinder", "quad", "cone", "capsule"};
bool IsBuiltInMesh(std::string_view name);

// The object's mesh drawn with a material, at the object's world transform.
class MeshRenderer : public Component {
  ORV_COMPONENT(MeshRenderer, Component)
  bool visible = true;
  std::string mesh = "cube";
  Material material;
  // The pose the game gives the drawing (not data): the turn of the template's turret parts in
  // the object's space, how far a building stands up out of the ground (0 to 1: drawn that
  // fraction of its height, sunk by the rest) and a lift above the object (flying creeps).
  Quat turretRotation;
  float rise = 1;
  float lift = 0;
  void DescribeFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  LiveListSlot listed_;
};

// A polyline through `positions` (world space, or the object's local space), its width
// changing evenly from startWidth at the first point to endWidth at the last. In data,
// "width" sets both ends.
class LineRenderer : public Component {
  ORV_COMPONENT(LineRenderer, Component)
  bool visible = true;
  bool useWorldSpace = true;
  std::vector<Vec3> positions;
  float startWidth = 0.1f, endWidth = 0.1f;
  Color color;
  void DescribeFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void SetPosition(int index, Vec3 p);
  void SetPositions(const std::vector<Vec3>& points) { positions = points; }
  int positionCount() const { return static_cast<int>(positions.size()); }
  void SetWidth(float w) { startWidth = endWidth = w; }
  // The points in world space. Clears `out`.
  void GetWorldPositions(std::vector<Vec3>& out) const;

 private:
  LiveListSlot listed_;
};

// Particles placed on demand or at a constant emission rate. The emitter keeps the particles
// still alive (`particles`, oldest first, at most `maxParticles`) and the number emitted since
// the last Clear, which is what the headless backend can count. They are drawn at the
// object's world scale: sizes, the distance flown and the pull grow with it, so one effect
// template serves a spark and an explosion as wide as an area.
class ParticleEmitter : public Component {
  ORV_COMPONENT(ParticleEmitter, Component)
  struct Particle {
    Vec3 position;
    float rotation = 0;  // a heading on the ground, radians (a yaw: 0 along +z); a textured sprite's top points along it
    float size = 1;
    float bornAt = 0;    // game time
    Vec3 velocity;       // world units per second; the particle is at position + velocity * age + gravity * age^2 / 2
  };
  bool playOnAwake = true;
  float emissionRate = 10;  // particles per second of game time while playing
  float startSize = 1;
  float startLifetime = 1;
  int maxParticles = 1000;
  Color startColor;
  Color endColor{1, 1, 1, 0};  // the colour at the end of a particle's life (drawn fading towards it)
  float endSize = -1;          // the size at the end of life; below 0: startSize
  int burst = 0;               // particles emitted at once each time the emitter becomes active
  float startSpeed = 0;        // each particle flies off at this speed...
  float spread = 1;            // ...up (0), in any direction of the upper half (1) or of the whole sphere (2)
  float gravity = 0;           // downward pull, world units per second squared
  std::string texture;  // each particle's sprite (asset path, its top pointing along the particle's heading); empty: a soft round dot

  bool isPlaying = false;
  int emitCount = 0;
  std::vector<Particle> particles;

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void Play() { isPlaying = true; }
  void Stop() { isPlaying = false; }
  void Clear();
  // `count` particles at the emitter's position with no start rotation.
  void Emit(int count);
  // One particle at `position` with the given start rotation (radians).
  void Emit(Vec3 position, float startRotation);
  // Whether emitted particles are kept to be drawn (the default). A run that draws nothing at
  // all (the simulator) turns it off: emitters still count what they emit, and keep no particles.
  static void KeepParticles(bool on);
  // Particles still alive at the current game time.
  int AliveCount() const;
  // Those particles, oldest first, positions in world space. Clears `out`.
  void GetAliveParticles(std::vector<Particle>& out) const;

 private:
  bool Alive(const Particle& p, float now) const { return now - p.bornAt <= startLifetime; }
  float rateCarry_ = 0;
  LiveListSlot listed_;
};

}  // namespace plat
