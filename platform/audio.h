// Sound as data: clips, sources and the master volume. Playing, stopping and volume changes
// go to the backend as sound commands (platform/backend.h), in order; a source also keeps
// whether it is playing (for its clips' lengths of real time), which is all headless has.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fields.h"
#include "platform/live_list.h"
#include "platform/math.h"
#include "platform/scene_object.h"

namespace plat {

// A clip is named by its asset path; its length comes from the sound bank the backend loads.
struct AudioClip {
  std::string path;
  float length = 0;  // seconds
  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(path);
    ORV_FIELD(length);
  }
  bool empty() const { return path.empty(); }
  bool operator==(const AudioClip&) const = default;
};

// One thing the game asked of the sound system, in the order it asked.
struct SoundCommand {
  enum class Kind : uint8_t {
    Play,             // the source plays `clip` from the start (replacing what it played), looping if `loop`
    PlayOneShot,      // `clip` once on the source, over whatever it plays already
    Stop,             // the source falls silent, one-shots included (also sent when it deactivates)
    SetMasterVolume,  // every sound's volume is multiplied by `volume` (no source)
  };
  Kind kind = Kind::Play;
  uint32_t source = 0;  // AudioSource::soundId(); 0 for SetMasterVolume
  AudioClip clip;       // Play, PlayOneShot
  float volume = 1;     // Play: the source's volume; PlayOneShot: times the scale given; master volume
  bool loop = false;    // Play
  bool spatial = false; // attenuated by distance from the listener (the main camera)
  Vec3 position;        // the source's world position when the command was given
  bool ignoreListenerVolume = false;  // Play: the master volume does not apply to this source
  bool operator==(const SoundCommand&) const = default;
};

class AudioSource : public Component {
  ORV_COMPONENT(AudioSource, Component)
  AudioClip clip;
  float volume = 1;
  bool loop = false;
  bool playOnAwake = false;  // plays `clip` each time the source becomes active
  bool spatial = false;      // 3D: attenuated by distance to the listener
  bool ignoreListenerVolume = false;  // the master volume does not apply (music)

  void DescribeFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;  // stops what the source plays
  // Each does nothing while the source is inactive, and Play and PlayOneShot nothing without a clip.
  // `clip` from the start at `volume`, replacing what the source played.
  void Play();
  // `c` once at volume * volumeScale, over whatever the source plays.
  void PlayOneShot(const AudioClip& c, float volumeScale = 1);
  void Stop();
  bool isPlaying() const;
  // The source's identity in sound commands: the same for as long as the component exists,
  // never shared with another source (a copy gets its own).
  uint32_t soundId() const;

 private:
  // An id that a copied component does not take over.
  struct OwnId {
    uint32_t value = 0;
    OwnId() = default;
    OwnId(const OwnId&) {}
    OwnId& operator=(const OwnId&) { return *this; }
  };
  void Send(SoundCommand::Kind kind, const AudioClip* c, float vol) const;
  double startedAt_ = -1;  // real time
  float playingLength_ = 0;
  bool looping_ = false;
  mutable OwnId soundId_;
  LiveListSlot listed_;
};

class AudioListener {
 public:
  static float volume();  // master volume, 0..1
  // Clamped to 0..1; tells the backend.
  static void SetVolume(float v);
};

}  // namespace plat
