/*
 * Steps the engine with a given frame length and copies what each frame presented into record_.
 * Frame begins the input, applies the script, runs the engine and then records, an order that lets
 * scripted input act in the same frame it is recorded in. Frames and RunUntil repeat that step.
 * Mesh, line and particle entries cycle between the record and spare lists, and Find and TextOf
 * search the recorded elements by path.
 */
#include "backends/headless/headless.h"

namespace plat {

HeadlessBackend::HeadlessBackend(float frameSeconds) : frameSeconds_(frameSeconds) { Screen::SetSize(1280, 720); }

void HeadlessBackend::Frame() {
  InputState& in = Input::State();
  in.BeginFrame(frameSeconds_);
  script_.ApplyFrame(frames_, in);
  Engine::Frame(frameSeconds_);
  Record();
  // Raised last, because the script and the record both use the number of the frame being run,
  // starting at 0.
  ++frames_;
}

void HeadlessBackend::Frames(int n) {
  for (int i = 0; i < n; ++i) Frame();
}

// The condition is asked before each frame, so one that already holds runs nothing, and once more
// at the end, so one met by the last frame counts. With maxFrames 3 it is asked up to four times.
bool HeadlessBackend::RunUntil(const std::function<bool()>& done, long maxFrames) {
  for (long i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    Frame();
  }
  return done();
}

namespace {
// Moves last frame's entries to the spares, buffers and all.
template <class T>
void Recycle(std::vector<T>& entries, std::vector<T>& spare) {
  for (T& e : entries) spare.push_back(std::move(e));
  entries.clear();
}
// A new entry at the end, made from a spare when there is one; every field is written after.
template <class T>
T& Reuse(std::vector<T>& entries, std::vector<T>& spare) {
  if (spare.empty()) return entries.emplace_back();
  // The spare still holds an older frame's values, so a field added to Mesh, Line or Particles
  // must also be assigned in Record.
  entries.push_back(std::move(spare.back()));
  spare.pop_back();
  return entries.back();
}
}  // namespace

void HeadlessBackend::Record() {
  FrameRecord& r = record_;
  r.frame = frames_;
  // With recording off, the other lists keep whatever they last held.
  if (!recording_) {
    Presentation::TakeSoundCommands(r.sounds);  // the queue drains as a window's would
    return;
  }
  r.screen = Screen::info();

  // Cleared first, so present is false when there is no main camera.
  r.camera = {};
  if (const Camera* c = Camera::main()) {
    SceneObject o = c->gameObject();
    r.camera = {true, o.id(), o.position(), o.rotation(), c->fieldOfView, c->nearClipPlane, c->farClipPlane,
                c->orthographic, c->orthographicSize};
  }

  Recycle(r.meshes, spareMeshes_);
  for (const MeshRenderer* m : Presentation::meshRenderers()) {
    if (!m->visible) continue;
    ObjectNode* n = m->node();
    FrameRecord::Mesh& e = Reuse(r.meshes, spareMeshes_);
    e.object = n->id;
    e.mesh = m->mesh;
    e.material = m->material;
    e.position = n->WorldPosition();
    e.rotation = n->WorldRotation();
    e.scale = n->WorldScale();
  }

  Recycle(r.lines, spareLines_);
  for (const LineRenderer* l : Presentation::lineRenderers()) {
    if (!l->visible) continue;
    FrameRecord::Line& line = Reuse(r.lines, spareLines_);
    line.object = l->objectId();
    l->GetWorldPositions(line.points);
    line.startWidth = l->startWidth;
    line.endWidth = l->endWidth;
    line.color = l->color;
  }

  Recycle(r.particles, spareParticles_);
  // Emitters are not filtered: one with no live particles still gets an entry.
  for (const ParticleEmitter* e : Presentation::particleEmitters()) {
    FrameRecord::Particles& p = Reuse(r.particles, spareParticles_);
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

  r.elements.clear();
  for (const Widget* w : Presentation::widgets()) {
    if (w->alpha <= 0) continue;
    SceneObject o = w->gameObject();
    // Built fresh rather than reused, since hasImage, hasText and isButton are only ever set to
    // true below and rely on their defaults.
    FrameRecord::Element& e = r.elements.emplace_back();
    e.object = o.id();
    e.name = std::string(o.name());
    e.path = e.name;
    // Puts each ancestor's name in front: "Text" becomes "ButSpawn/Text", then
    // "HUD/ButSpawn/Text".
    for (const Widget* p = w->ParentWidget(); p; p = p->ParentWidget()) e.path = std::string(p->gameObject().name()) + "/" + e.path;
    e.rect = w->rect;
    e.alpha = w->alpha;
    e.interactable = w->interactable;
    const Button* b = o.GetComponent<Button>();
    if (b && b->enabled()) {
      e.isButton = true;
      e.buttonState = b->state();
      // Both the widget and its button must allow interaction.
      e.interactable = e.interactable && b->interactable;
    }
    if (const Image* i = o.GetComponent<Image>(); i && i->enabled()) {
      e.hasImage = true;
      e.color = i->color;
      // isButton is set only when b was found, so b is not null here.
      if (e.isButton) {
        Color t = b->tint();
        e.color = {e.color.r * t.r, e.color.g * t.g, e.color.b * t.b, e.color.a * t.a};
      }
      e.fill = i->fillMethod;
      e.fillAmount = i->fillAmount;
      e.sprite = i->sprite;
    }
    if (const Text* t = o.GetComponent<Text>(); t && t->enabled()) {
      e.hasText = true;
      e.text = t->text;
      e.textPixels = t->pixelSize;
      e.textColor = t->color;
    }
  }
}

const FrameRecord::Element* FrameRecord::Find(std::string_view path) const {
  for (const Element& e : elements) {
    if (e.path == path) return &e;
    // A partial path must start at a slash: "Text" finds "HUD/ButSpawn/Text", but "Spawn/Text"
    // does not, as a "t" comes before it. The size test keeps the index of that character from
    // wrapping below zero.
    if (e.path.size() > path.size() && e.path.compare(e.path.size() - path.size(), path.size(), path) == 0 &&
        e.path[e.path.size() - path.size() - 1] == '/')
      return &e;
  }
  return nullptr;
}

// An element shown without text also gives "", so use Shows to tell whether it is there.
std::string FrameRecord::TextOf(std::string_view path) const {
  const Element* e = Find(path);
  return e ? e->text : std::string();
}

}  // namespace plat
