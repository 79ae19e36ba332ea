#include "platform/render.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "platform/backend.h"
#include "platform/data_limits.h"
#include "platform/engine.h"

namespace plat {

ORV_REGISTER_COMPONENT(MeshRenderer);
ORV_REGISTER_COMPONENT(LineRenderer);
ORV_REGISTER_COMPONENT(ParticleEmitter);

void Material::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(color);
  ORV_FIELD(texture);
  ORV_FIELD(textureOffset);
  ORV_FIELD(textureScale);
}

bool IsBuiltInMesh(std::string_view name) {
  for (const char* m : kBuiltInMeshes)
    if (name == m) return true;
  return false;
}

void MeshRenderer::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(visible);
  ORV_FIELD(mesh);
  ORV_FIELD(material);
}
void MeshRenderer::OnEnable() { Presentation::MeshList().Add(this, listed_); }
void MeshRenderer::OnDisable() { Presentation::MeshList().Remove(listed_); }

void LineRenderer::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(visible);
  ORV_FIELD(useWorldSpace);
  ORV_FIELD(positions);
  // "width" only sets both ends (it reads back as nothing); it comes first, so that a
  // startWidth or endWidth given beside it wins for its end.
  float width = std::numeric_limits<float>::quiet_NaN();
  ORV_FIELD(width);
  if (!std::isnan(width)) SetWidth(width);
  ORV_FIELD(startWidth);
  ORV_FIELD(endWidth);
  ORV_FIELD(color);
}
void LineRenderer::OnEnable() { Presentation::LineList().Add(this, listed_); }
void LineRenderer::OnDisable() { Presentation::LineList().Remove(listed_); }

void LineRenderer::GetWorldPositions(std::vector<Vec3>& out) const {
  out.clear();
  if (useWorldSpace) {
    out.assign(positions.begin(), positions.end());
    return;
  }
  SceneObject o = gameObject();
  out.reserve(positions.size());
  for (Vec3 p : positions) out.push_back(o.TransformPoint(p));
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
  ORV_FIELD(endColor);
  ORV_FIELD(endSize);
  ORV_FIELD(burst);
  ORV_FIELD(startSpeed);
  ORV_FIELD(spread);
  ORV_FIELD(gravity);
  ORV_FIELD(texture);
}

void ParticleEmitter::Awake() {
  if (playOnAwake) isPlaying = true;
  if (maxParticles > 0) particles.reserve(static_cast<size_t>(maxParticles));
}

void ParticleEmitter::OnEnable() {
  Presentation::ParticleList().Add(this, listed_);
  // A burst is a fresh effect each time (a pooled copy back in use): nothing of the last one stays.
  if (burst > 0) {
    particles.clear();
    Emit(burst);
  }
}
void ParticleEmitter::OnDisable() { Presentation::ParticleList().Remove(listed_); }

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

namespace {
bool g_keepParticles = true;
}  // namespace

void ParticleEmitter::KeepParticles(bool on) { g_keepParticles = on; }

void ParticleEmitter::Emit(Vec3 position, float startRotation) {
  ++emitCount;
  if (maxParticles <= 0 || !g_keepParticles) return;
  float now = Time::time();
  // Drop particles that have died, then the oldest if the buffer is still full.
  size_t dead = 0;
  while (dead < particles.size() && !Alive(particles[dead], now)) ++dead;
  if (dead == 0 && particles.size() >= static_cast<size_t>(maxParticles)) dead = 1;
  if (dead) particles.erase(particles.begin(), particles.begin() + static_cast<long>(dead));
  // Directions come from the emitter's own count, not the game's random generator, so effects
  // never change what the game draws next.
  Vec3 velocity;
  if (startSpeed != 0) {
    uint32_t h = static_cast<uint32_t>(emitCount) * 2654435761u ^ (objectId().index * 40503u);
    auto next = [&h] {
      h ^= h << 13;
      h ^= h >> 17;
      h ^= h << 5;
      return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff);
    };
    float yaw = next() * 2 * kPi;
    float up = spread <= 0 ? 1.0f : 1.0f - next() * std::min(spread, 2.0f);  // cosine of the angle from up
    float side = std::sqrt(std::max(0.0f, 1 - up * up));
    velocity = Vec3{std::cos(yaw) * side, up, std::sin(yaw) * side} * startSpeed;
  }
  particles.push_back({position, startRotation, startSize, now, velocity});
}

int ParticleEmitter::AliveCount() const {
  float now = Time::time();
  return static_cast<int>(std::count_if(particles.begin(), particles.end(), [&](const Particle& p) { return Alive(p, now); }));
}

void ParticleEmitter::GetAliveParticles(std::vector<Particle>& out) const {
  out.clear();
  float now = Time::time();
  std::copy_if(particles.begin(), particles.end(), std::back_inserter(out), [&](const Particle& p) { return Alive(p, now); });
}

}  // namespace plat
