// What one frame hands a backend: the live cameras, mesh renderers, line renderers, particle
// emitters and sound sources (listed as they activate and deactivate, so nothing walks every
// object), the sound commands the game gave since the backend last took them, and the screen
// (platform/screen.h: the backend sets it, the game reads it).
//
// A backend's frame: feed input, Engine::Frame(dt), then read the lists here and draw them,
// take the sound commands and play them in order. Backends include this header; game code
// never does.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/live_list.h"
#include "platform/render.h"
#include "platform/screen.h"
#include "platform/widget.h"

namespace plat {

class Presentation {
 public:
  // The components of each kind that are active and enabled, in a fixed order (see LiveList).
  // Valid until a component of that kind activates or deactivates: read them between frames.
  static std::span<Camera* const> cameras();
  static std::span<MeshRenderer* const> meshRenderers();
  static std::span<LineRenderer* const> lineRenderers();
  static std::span<ParticleEmitter* const> particleEmitters();
  static std::span<AudioSource* const> audioSources();
  // The interface's visible elements, back to front, laid out for the current screen (this
  // lays the tree out first, so call it once per drawn frame). Valid until the next call.
  static std::span<Widget* const> widgets();

  // Sound commands given since the last TakeSoundCommands, oldest first; valid until the next
  // command. A queue nobody takes stops growing at kMaxQueuedSounds (later commands are dropped).
  static std::span<const SoundCommand> soundCommands();
  // Moves the queued commands into `out` (replacing what it held) and empties the queue; with
  // the same vector every frame this allocates nothing once warmed up.
  static void TakeSoundCommands(std::vector<SoundCommand>& out);
  static constexpr size_t kMaxQueuedSounds = 4096;

 private:
  friend class Camera;
  friend class MeshRenderer;
  friend class LineRenderer;
  friend class ParticleEmitter;
  friend class AudioSource;
  friend class AudioListener;
  static LiveList<Camera>& CameraList();
  static LiveList<MeshRenderer>& MeshList();
  static LiveList<LineRenderer>& LineList();
  static LiveList<ParticleEmitter>& ParticleList();
  static LiveList<AudioSource>& SourceList();
  static void QueueSound(SoundCommand command);
};

}  // namespace plat
