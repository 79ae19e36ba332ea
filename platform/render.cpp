#include "platform/render.h"

#include <algorithm>

#include "platform/data_limits.h"
#include "platform/engine.h"

namespace plat {

ORV_REGISTER_COMPONENT(MeshRenderer);
ORV_REGISTER_COMPONENT(LineRenderer);
ORV_REGISTER_COMPONENT(ParticleEmitter);

void MeshRenderer::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(visible);
  ORV_FIELD(color);
  ORV_FIELD(textureOffset);
  ORV_FIELD(textureScale);
}

void LineRenderer::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(visible);
  ORV_FIELD(useWorldSpace);
  ORV_FIELD(positions);
  ORV_FIELD(width);
  ORV_FIELD(color);
}

void LineRenderer::SetPosition(int index, Vec3 p) {
  if (index < 0) return;
  if (static_cast<size_t>(index) >= positions.size()) positions.resize(index + 1);
  positions[index] = p;
}

void ParticleEmitter::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(playOnAwake);
  ORV_FIELD_RANGE(emissionRate, 0, limits::kMostParticles);
  ORV_FIELD(startSize);
  ORV_FIELD(startLifetime);
  ORV_FIELD_RANGE(maxParticles, 0, limits::kMostParticles);
  ORV_FIELD(startColor);
}

void ParticleEmitter::Awake() {
  if (playOnAwake) isPlaying = true;
  if (maxParticles > 0) particles.reserve(static_cast<size_t>(maxParticles));
}

void ParticleEmitter::Update() {
  if (!isPlaying || emissionRate <= 0) return;
  // A long frame (or a rate set by code) emits at most a full buffer.
  rateCarry_ = std::min(rateCarry_ + emissionRate * Time::deltaTime(), static_cast<float>(limits::kMostParticles));
  int n = static_cast<int>(rateCarry_);
  if (n > 0) {
    rateCarry_ -= static_cast<float>(n);
    Emit(n);
  }
}

void ParticleEmitter::Clear() {
  particles.clear();
  emitCount = 0;
  rateCarry_ = 0;
}

void ParticleEmitter::Emit(int count) {
  Vec3 pos = gameObject().position();
  for (int i = 0; i < count; ++i) Emit(pos, 0.0f);
}

void ParticleEmitter::Emit(Vec3 position, float startRotation) {
  ++emitCount;
  if (maxParticles <= 0) return;
  float now = Time::time();
  // Drop particles that have died, then the oldest if the buffer is still full.
  size_t dead = 0;
  while (dead < particles.size() && now - particles[dead].bornAt > startLifetime) ++dead;
  if (dead == 0 && particles.size() >= static_cast<size_t>(maxParticles)) dead = 1;
  if (dead) particles.erase(particles.begin(), particles.begin() + static_cast<long>(dead));
  particles.push_back({position, startRotation, startSize, now});
}

int ParticleEmitter::AliveCount() const {
  float now = Time::time();
  int n = 0;
  for (const Particle& p : particles)
    if (now - p.bornAt <= startLifetime) ++n;
  return n;
}

}  // namespace plat
