#include "platform/audio.h"

#include <algorithm>

#include "platform/engine.h"

namespace plat {

ORV_REGISTER_COMPONENT(AudioSource);

namespace {
float g_masterVolume = 1;
}

void AudioSource::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(clip);
  ORV_FIELD(volume);
  ORV_FIELD(loop);
  ORV_FIELD(playOnAwake);
  ORV_FIELD(spatial);
}

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

void AudioSource::Play() {
  if (clip.empty()) return;
  startedAt_ = Time::realtimeSinceStartup();
  playingLength_ = clip.length;
  ++playCount_;
}

void AudioSource::PlayOneShot(const AudioClip& c, float) {
  if (c.empty()) return;
  startedAt_ = Time::realtimeSinceStartup();
  playingLength_ = std::max(playingLength_, c.length);
  ++playCount_;
}

void AudioSource::Stop() { startedAt_ = -1; }

bool AudioSource::isPlaying() const {
  if (startedAt_ < 0) return false;
  if (loop) return true;
  return Time::realtimeSinceStartup() - startedAt_ < playingLength_;
}

float AudioListener::volume() { return g_masterVolume; }
void AudioListener::SetVolume(float v) { g_masterVolume = std::clamp(v, 0.0f, 1.0f); }

}  // namespace plat
