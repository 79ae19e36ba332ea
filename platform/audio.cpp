/*
 * Turns requests on audio sources into commands queued for the backend. Each source also keeps a
 * start time, a length and a loop flag, from which isPlaying answers by the real-time clock
 * without asking the backend. Play, PlayOneShot and Stop update that record before they queue
 * their command.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/backend.h"
#include "platform/engine.h"

namespace plat {

ORV_REGISTER_COMPONENT(AudioSource);

namespace {
float g_masterVolume = 1;
uint32_t g_lastSoundId = 0;
using Kind = SoundCommand::Kind;

}  // namespace

void AudioSource::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(clip);
  ORV_FIELD(volume);
  ORV_FIELD(loop);
  ORV_FIELD(playOnAwake);
  ORV_FIELD(spatial);
  ORV_FIELD(ignoreListenerVolume);
}

void AudioSource::Send(Kind kind, const AudioClip* c, float vol) const {
  SoundCommand cmd;
  cmd.kind = kind;
  cmd.source = soundId();
  if (c) cmd.clip = *c;
  cmd.volume = vol;
  cmd.loop = kind == Kind::Play && loop;
  cmd.spatial = spatial;
  cmd.ignoreListenerVolume = ignoreListenerVolume;
  cmd.position = gameObject().position();
  Presentation::QueueSound(std::move(cmd));
}

uint32_t AudioSource::soundId() const {
  if (soundId_.value == 0) {
    // Zero marks a source without an id, so the counter steps over it when it wraps around.
    if (++g_lastSoundId == 0) ++g_lastSoundId;
    soundId_.value = g_lastSoundId;
  }
  return soundId_.value;
}

void AudioSource::OnEnable() {
  Presentation::SourceList().Add(this, listed_);
  // A copy of a playing source starts silent: the sound belongs to the original.
  startedAt_ = -1;
  looping_ = false;
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  // Sent directly, because Stop returns early for an inactive source. A start time of 0 or more
  // only means that something was started; it may have ended by now.
  if (startedAt_ >= 0) Send(Kind::Stop, nullptr, 0);
  startedAt_ = -1;
  looping_ = false;
  Presentation::SourceList().Remove(listed_);
}

void AudioSource::Play() {
  if (clip.empty() || !isActiveAndEnabled()) return;
  startedAt_ = Time::realtimeSinceStartup();
  playingLength_ = clip.length;
  looping_ = loop;
  Send(Kind::Play, &clip, volume);
}

void AudioSource::PlayOneShot(const AudioClip& c, float volumeScale) {
  if (c.empty() || !isActiveAndEnabled()) return;
  // A looping source has no end to extend, so a shot leaves its record alone.
  if (!looping_) {
    // Whichever ends later, the shot or what was already sounding, decides when the source is silent.
    double now = Time::realtimeSinceStartup();
    // Two seconds into a 5 second clip, 3 seconds are left; a 1 second shot then restarts the
    // record at now with length 3, and a 4 second shot with length 4.
    double left = isPlaying() ? startedAt_ + playingLength_ - now : 0.0;
    startedAt_ = now;
    playingLength_ = std::max(static_cast<float>(left), c.length);
  }
  Send(Kind::PlayOneShot, &c, volume * volumeScale);
}

void AudioSource::Stop() {
  if (!isActiveAndEnabled()) return;
  startedAt_ = -1;
  looping_ = false;
  Send(Kind::Stop, nullptr, 0);
}

bool AudioSource::isPlaying() const {
  if (startedAt_ < 0) return false;
  if (looping_) return true;
  return Time::realtimeSinceStartup() - startedAt_ < playingLength_;
}

float AudioListener::volume() { return g_masterVolume; }
void AudioListener::SetVolume(float v) {
  // A NaN or infinite volume keeps the old value, which is still sent again.
  g_masterVolume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : g_masterVolume;
  SoundCommand cmd;
  cmd.kind = Kind::SetMasterVolume;
  cmd.volume = g_masterVolume;
  Presentation::QueueSound(std::move(cmd));
}

}  // namespace plat
