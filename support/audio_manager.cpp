#include "support/audio_manager.h"

namespace orvan {

void AudioManager::PlaySound(const AudioClip& clip) {
  if (clip.empty()) return;
  // No sound player in the level yet: nothing to play the clip on.
}

}  // namespace orvan
