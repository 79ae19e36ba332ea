// Render data: what a backend draws. The components only hold the data (colour, texture
// offset, line points, emitted particles); the headless backend keeps it so tests can read
// what a player would see.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fields.h"
#include "platform/math.h"
#include "platform/scene_object.h"

namespace plat {

// The object's mesh with its material's main colour and texture placement.
class MeshRenderer : public Component {
  ORV_COMPONENT(MeshRenderer, Component)
  bool visible = true;
  Color color;
  Vec2 textureOffset;
  Vec2 textureScale{1, 1};
  void DescribeFields(FieldVisitor& v) override;
};

// A polyline through `positions` (world space, or the object's local space).
class LineRenderer : public Component {
  ORV_COMPONENT(LineRenderer, Component)
  bool visible = true;
  bool useWorldSpace = true;
  std::vector<Vec3> positions;
  float width = 0.1f;
  Color color;
  void DescribeFields(FieldVisitor& v) override;
  void SetPosition(int index, Vec3 p);
  void SetPositions(const std::vector<Vec3>& points) { positions = points; }
  int positionCount() const { return static_cast<int>(positions.size()); }
};

// Particles placed on demand or at a constant emission rate. The emitter keeps the particles
// still alive (`particles`, oldest first, at most `maxParticles`) and the number emitted since
// the last Clear, which is what the headless backend can count.
class ParticleEmitter : public Component {
  ORV_COMPONENT(ParticleEmitter, Component)
  struct Particle {
    Vec3 position;
    float rotation = 0;  // radians about the view axis
    float size = 1;
    float bornAt = 0;    // game time
  };
  bool playOnAwake = true;
  float emissionRate = 10;  // particles per second of game time while playing
  float startSize = 1;
  float startLifetime = 1;
  int maxParticles = 1000;
  Color startColor;

  bool isPlaying = false;
  int emitCount = 0;
  std::vector<Particle> particles;

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

  void Play() { isPlaying = true; }
  void Stop() { isPlaying = false; }
  void Clear();
  // `count` particles at the emitter's position with no start rotation.
  void Emit(int count);
  // One particle at `position` with the given start rotation (radians).
  void Emit(Vec3 position, float startRotation);
  // Particles still alive at the current game time.
  int AliveCount() const;

 private:
  float rateCarry_ = 0;
};

}  // namespace plat
