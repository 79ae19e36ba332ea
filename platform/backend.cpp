/*
 * Holds the one presentation state that a backend reads between frames: lists which components
 * join and leave by themselves, and a queue of sound commands. QueueSound fills the queue up to
 * its limit, and TakeSoundCommands empties it and rearms the overflow warning. Widgets are not
 * stored here but laid out on request.
 */
#include "platform/backend.h"

#include "platform/engine.h"
#include "platform/log.h"

namespace plat {

namespace {
struct PresentationState {
  LiveList<Camera> cameras;
  LiveList<MeshRenderer> meshes;
  LiveList<LineRenderer> lines;
  LiveList<ParticleEmitter> particles;
  LiveList<AudioSource> sources;
  std::vector<SoundCommand> sounds;
  bool reportedFull = false;
};
// Built on first use, so it is ready whichever caller comes first.
PresentationState& State() {
  static auto* s = new PresentationState();  // never destroyed: components leave it as they go
  return *s;
}

// The lists empty themselves as a reset destroys the objects; commands nobody played go.
ORV_ON_ENGINE_RESET("sound commands", [] {
  State().sounds.clear();
  State().reportedFull = false;
});
}  // namespace

std::span<Camera* const> Presentation::cameras() { return State().cameras.items(); }
std::span<MeshRenderer* const> Presentation::meshRenderers() { return State().meshes.items(); }
std::span<LineRenderer* const> Presentation::lineRenderers() { return State().lines.items(); }
std::span<ParticleEmitter* const> Presentation::particleEmitters() { return State().particles.items(); }
std::span<AudioSource* const> Presentation::audioSources() { return State().sources.items(); }
std::span<Widget* const> Presentation::widgets() {
  Widgets::Layout();
  return Widgets::drawList();
}

LiveList<Camera>& Presentation::CameraList() { return State().cameras; }
LiveList<MeshRenderer>& Presentation::MeshList() { return State().meshes; }
LiveList<LineRenderer>& Presentation::LineList() { return State().lines; }
LiveList<ParticleEmitter>& Presentation::ParticleList() { return State().particles; }
LiveList<AudioSource>& Presentation::SourceList() { return State().sources; }

std::span<const SoundCommand> Presentation::soundCommands() { return State().sounds; }

void Presentation::TakeSoundCommands(std::vector<SoundCommand>& out) {
  out.clear();
  // The swap gives the caller's emptied buffer to the queue, so two buffers take turns and keep
  // their capacity.
  out.swap(State().sounds);
  State().reportedFull = false;
}

void Presentation::QueueSound(SoundCommand command) {
  PresentationState& s = State();
  // A full queue refuses the newest command, so those kept remain an unbroken run from the oldest.
  // The flag limits the warning to one per overflow, until the queue is taken or the engine
  // resets.
  if (s.sounds.size() >= kMaxQueuedSounds) {
    if (!s.reportedFull)
      Log::Warning("sound: no backend takes the sound commands; later ones are dropped");
    s.reportedFull = true;
    return;
  }
  s.sounds.push_back(std::move(command));
}

}  // namespace plat
