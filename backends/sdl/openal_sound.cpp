/*
 * Carries out sound commands through OpenAL, doing nothing while no device is open. Play sets the
 * listener, frees finished one-shots and then runs the commands in order. Clips are read from WAV
 * files on first use and kept as buffers by path. A source with an id is kept and reused, while
 * each one-shot gets its own, freed by a later Play. Close releases everything and also runs on
 * destruction.
 */
#include "backends/sdl/openal_sound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/log.h"
#include "platform/resources.h"

namespace plat::sdl {

namespace {

// The top byte is cast before its shift, as 0x80 or more shifted by 24 would not fit an int. Bytes
// 44 AC 00 00 give 44100.
uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

PcmClip StandInBeep() {
  PcmClip c;
  c.rate = 22050;
  // A tenth of a second at 880 Hz, fading evenly towards zero so that it ends without a click.
  for (int i = 0; i < 2205; ++i) {
    float env = 1.0f - static_cast<float>(i) / 2205.0f;
    c.samples.push_back(static_cast<int16_t>(std::sin(static_cast<float>(i) * 2 * 3.14159265f * 880 / 22050) * 6000 * env));
  }
  return c;
}

}  // namespace

// Walks the file's chunks until it meets the sound data. The format chunk must come before it.
// After a failure `out` may hold a channel count and rate already, so Buffer replaces it as a
// whole.
bool ReadWav(const std::string& file, PcmClip& out, std::string& why) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = "cannot read the file";
    return false;
  }
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0) {
    why = "not a RIFF WAVE file";
    return false;
  }
  int format = 0, bits = 0;
  bool haveFmt = false;
  for (size_t at = 12; at + 8 <= d.size();) {
    uint32_t size = Le32(&d[at + 4]);
    size_t body = at + 8;
    // A chunk that claims more than the file holds is cut to what is there, so a truncated file
    // still plays and reads stay inside `d`.
    if (body + size > d.size()) size = static_cast<uint32_t>(d.size() - body);
    if (std::memcmp(&d[at], "fmt ", 4) == 0 && size >= 16) {
      format = Le16(&d[body]);
      out.channels = Le16(&d[body + 2]);
      out.rate = static_cast<int>(Le32(&d[body + 4]));
      bits = Le16(&d[body + 14]);
      haveFmt = true;
    } else if (std::memcmp(&d[at], "data", 4) == 0) {
      if (!haveFmt || format != 1 || (bits != 8 && bits != 16) || out.channels < 1 || out.channels > 2 || out.rate <= 0) {
        why = "only 8- or 16-bit PCM, mono or stereo, is played";
        return false;
      }
      out.samples.clear();
      // An odd last byte is dropped. 8-bit samples are unsigned with silence at 128, so they are
      // shifted to signed and widened: 128 becomes 0, 0 becomes -32768 and 255 becomes 32512.
      if (bits == 16)
        for (size_t i = 0; i + 1 < size; i += 2) out.samples.push_back(static_cast<int16_t>(Le16(&d[body + i])));
      else
        for (size_t i = 0; i < size; ++i) out.samples.push_back(static_cast<int16_t>((d[body + i] - 128) << 8));
      return true;
    }
    // Chunks start on even offsets: a 5-byte body at 20 is followed by a pad byte and the next
    // chunk at 26.
    at = body + size + (size & 1);
  }
  why = "no sound data in the file";
  return false;
}

OpenAlSound::~OpenAlSound() { Close(); }

bool OpenAlSound::Open(std::string& why) {
  ALCdevice* dev = alcOpenDevice(nullptr);
  if (!dev) {
    why = "no sound device; the game plays silent";
    return false;
  }
  ALCcontext* ctx = alcCreateContext(dev, nullptr);
  if (!ctx || !alcMakeContextCurrent(ctx)) {
    if (ctx) alcDestroyContext(ctx);
    alcCloseDevice(dev);
    why = "the sound device would not start; the game plays silent";
    return false;
  }
  // Set only once both steps have worked, so a non-null device_ means there is a context as well.
  device_ = dev;
  context_ = ctx;
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  return true;
}

void OpenAlSound::Close() {
  if (!device_) return;
  // Sources go before buffers, because OpenAL won't delete a buffer still attached to a source.
  // Both need the context, so it goes after them.
  for (auto& [id, s] : sources_) alDeleteSources(1, &s);
  for (unsigned s : oneShots_) alDeleteSources(1, &s);
  for (auto& [path, b] : buffers_) alDeleteBuffers(1, &b);
  sources_.clear();
  oneShots_.clear();
  buffers_.clear();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(context_));
  alcCloseDevice(static_cast<ALCdevice*>(device_));
  device_ = context_ = nullptr;
}

// A failed load stores the beep under the clip's path, so the file is not tried again and the
// warning comes once until Close.
unsigned OpenAlSound::Buffer(const AudioClip& clip) {
  if (auto it = buffers_.find(clip.path); it != buffers_.end()) return it->second;
  std::string file = Resources::AssetRoot() + "/" + clip.path;
  // The length test comes first, as a shorter name would make the compare position wrap round.
  if (file.size() < 4 || file.compare(file.size() - 4, 4, ".wav") != 0) file += ".wav";
  PcmClip pcm;
  std::string why;
  if (!ReadWav(file, pcm, why)) {
    Log::Warning("sound " + clip.path + " (" + file + "): " + why + "; a stand-in beep plays instead");
    pcm = StandInBeep();
  }
  ALuint b = 0;
  alGenBuffers(1, &b);
  alBufferData(b, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
               static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)), pcm.rate);
  buffers_[clip.path] = b;
  return b;
}

// Returns 0 for an unknown id when not creating, so stopping a source that never played makes
// none.
unsigned OpenAlSound::Source(uint32_t id, bool create) {
  if (auto it = sources_.find(id); it != sources_.end()) return it->second;
  if (!create) return 0;
  ALuint s = 0;
  alGenSources(1, &s);
  sources_[id] = s;
  return s;
}

void OpenAlSound::Play(std::span<const SoundCommand> commands, Vec3 listener, Quat rot) {
  if (!device_) return;
  Vec3 f = rot * Vec3::Forward(), u = rot * Vec3::Up();
  // OpenAL's space is right-handed: the game's z is flipped.
  alListener3f(AL_POSITION, listener.x, listener.y, -listener.z);
  float orient[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
  alListenerfv(AL_ORIENTATION, orient);
  // Finished one-shot sources are freed.
  std::erase_if(oneShots_, [](unsigned s) {
    ALint state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    // One-shots are started before they join the list, so one that isn't playing has finished.
    if (state == AL_PLAYING) return false;
    alDeleteSources(1, &s);
    return true;
  });
  auto place = [](unsigned s, const SoundCommand& c) {
    // A non-spatial sound sits at the listener's own position and moves along with it, so distance
    // doesn't weaken it.
    alSourcei(s, AL_SOURCE_RELATIVE, c.spatial ? AL_FALSE : AL_TRUE);
    if (c.spatial) alSource3f(s, AL_POSITION, c.position.x, c.position.y, -c.position.z);
    else alSource3f(s, AL_POSITION, 0, 0, 0);
    alSourcef(s, AL_REFERENCE_DISTANCE, 20);
  };
  for (const SoundCommand& c : commands) {
    switch (c.kind) {
      case SoundCommand::Kind::Play: {
        unsigned s = Source(c.source, true);
        // Stopped first, since OpenAL refuses a new buffer on a playing source.
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(c.clip)));
        alSourcei(s, AL_LOOPING, c.loop ? AL_TRUE : AL_FALSE);
        // Both values are kept so that SetMasterVolume can work out the gain again later.
        ignoresMaster_[c.source] = c.ignoreListenerVolume;
        volumes_[c.source] = c.volume;
        // A source that ignores the master volume is raised by as much as the master lowers it.
        float gain = c.ignoreListenerVolume && master_ > 0.001f ? c.volume / master_ : c.volume;
        // With master 0.5 and volume 0.4 the gain is 0.8, which the listener's gain brings back to
        // 0.4. The division is skipped when the master is near zero.
        alSourcef(s, AL_GAIN, gain);
        place(s, c);
        alSourcePlay(s);
        break;
      }
      case SoundCommand::Kind::PlayOneShot: {
        ALuint s = 0;
        alGenSources(1, &s);
        alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(c.clip)));
        alSourcef(s, AL_GAIN, c.volume);
        place(s, c);
        alSourcePlay(s);
        oneShots_.push_back(s);
        break;
      }
      case SoundCommand::Kind::Stop:
        if (unsigned s = Source(c.source, false)) alSourceStop(s);
        break;
      case SoundCommand::Kind::SetMasterVolume:
        master_ = c.volume;
        alListenerf(AL_GAIN, c.volume);
        // The listener's gain affects every source, so those that ignore it need a new gain: at
        // volume 0.4, a master going from 0.5 to 0.8 takes it from 0.8 to 0.5.
        for (auto& [id, ignores] : ignoresMaster_)
          if (ignores)
            if (unsigned s = Source(id, false)) alSourcef(s, AL_GAIN, master_ > 0.001f ? volumes_[id] / master_ : volumes_[id]);
        break;
    }
  }
}

}  // namespace plat::sdl
