// Sound as data: clips, sources and the master volume. A backend plays them; headless keeps
// the state (a source plays for its clip's length of real time) so tests can read it.
#pragma once

#include <string>

#include "platform/fields.h"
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
};

class AudioSource : public Component {
  ORV_COMPONENT(AudioSource, Component)
  AudioClip clip;
  float volume = 1;
  bool loop = false;
  bool playOnAwake = false;
  bool spatial = false;  // 3D: attenuated by distance to the listener

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void Play();
  void PlayOneShot(const AudioClip& c, float volumeScale = 1);
  void Stop();
  bool isPlaying() const;
  int playCount() const { return playCount_; }

 private:
  double startedAt_ = -1;  // real time
  float playingLength_ = 0;
  int playCount_ = 0;
};

class AudioListener {
 public:
  static float volume();  // master volume, 0..1
  static void SetVolume(float v);
};

}  // namespace plat
