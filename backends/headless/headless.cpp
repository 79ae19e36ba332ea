#include "backends/headless/headless.h"

namespace plat {

HeadlessBackend::HeadlessBackend(float frameSeconds) : frameSeconds_(frameSeconds) { Screen::SetSize(1280, 720); }

void HeadlessBackend::Frame() {
  InputState& in = Input::State();
  in.BeginFrame(frameSeconds_);
  script_.ApplyFrame(frames_, in);
  Engine::Frame(frameSeconds_);
  Record();
  ++frames_;
}

void HeadlessBackend::Frames(int n) {
  for (int i = 0; i < n; ++i) Frame();
}

bool HeadlessBackend::RunUntil(const std::function<bool()>& done, long maxFrames) {
  for (long i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    Frame();
  }
  return done();
}

void HeadlessBackend::Record() {
  FrameRecord& r = record_;
  r.frame = frames_;
  r.screen = Screen::info();

  r.camera = {};
  if (const Camera* c = Camera::main()) {
    SceneObject o = c->gameObject();
    r.camera = {true, o.id(), o.position(), o.rotation(), c->fieldOfView, c->nearClipPlane, c->farClipPlane,
                c->orthographic, c->orthographicSize};
  }

  r.meshes.clear();
  for (const MeshRenderer* m : Presentation::meshRenderers()) {
    if (!m->visible) continue;
    SceneObject o = m->gameObject();
    r.meshes.push_back({o.id(), m->mesh, m->material, o.position(), o.rotation(), o.lossyScale()});
  }

  r.lines.clear();
  for (const LineRenderer* l : Presentation::lineRenderers()) {
    if (!l->visible) continue;
    FrameRecord::Line& line = r.lines.emplace_back();
    line.object = l->objectId();
    l->GetWorldPositions(line.points);
    line.startWidth = l->startWidth;
    line.endWidth = l->endWidth;
    line.color = l->color;
  }

  r.particles.clear();
  for (const ParticleEmitter* e : Presentation::particleEmitters()) {
    FrameRecord::Particles& p = r.particles.emplace_back();
    p.object = e->objectId();
    p.texture = e->texture;
    p.color = e->startColor;
    p.lifetime = e->startLifetime;
    e->GetAliveParticles(p.alive);
  }

  r.sources.clear();
  for (const AudioSource* s : Presentation::audioSources())
    r.sources.push_back({s->soundId(), s->objectId(), s->gameObject().position(), s->volume, s->spatial, s->isPlaying()});

  Presentation::TakeSoundCommands(r.sounds);
}

}  // namespace plat
