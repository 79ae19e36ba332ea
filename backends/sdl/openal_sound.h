// Sound through OpenAL Soft: plays the sound commands the game queued (platform/backend.h) on
// one OpenAL source per game sound source. Clips are WAV files under assets/ (a clip path
// "Sounds/NewWave" is assets/Sounds/NewWave.wav); a missing or broken file is reported once by
// name and replaced by a short stand-in beep. With no sound device the game runs silent after
// one warning.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace plat::sdl {

// A decoded clip: mono or stereo 16-bit samples.
struct PcmClip {
  int channels = 1;
  int rate = 22050;
  std::vector<int16_t> samples;  // interleaved
  float seconds() const { return rate > 0 && channels > 0 ? static_cast<float>(samples.size()) / static_cast<float>(rate * channels) : 0; }
};
// Reads a RIFF WAV file of 8- or 16-bit PCM; false with the reason.
bool ReadWav(const std::string& file, PcmClip& out, std::string& why);

class OpenAlSound {
 public:
  OpenAlSound() = default;
  ~OpenAlSound();
  OpenAlSound(const OpenAlSound&) = delete;
  OpenAlSound& operator=(const OpenAlSound&) = delete;

  // Opens the default device; false (and silent from then on) when there is none.
  bool Open(std::string& why);
  void Close();
  bool open() const { return device_ != nullptr; }
  // Plays the frame's commands in order; the listener sits at the main camera.
  void Play(std::span<const SoundCommand> commands, Vec3 listener, Quat listenerRotation);

 private:
  unsigned Buffer(const AudioClip& clip);
  unsigned Source(uint32_t id, bool create);
  void* device_ = nullptr;
  void* context_ = nullptr;
  float master_ = 1;
  std::map<std::string, unsigned> buffers_;
  std::map<uint32_t, unsigned> sources_;
  std::vector<unsigned> oneShots_;  // sources playing a one-shot over a game source
  std::map<uint32_t, bool> ignoresMaster_;
  std::map<uint32_t, float> volumes_;
};

}  // namespace plat::sdl
