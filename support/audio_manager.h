// The sound-effect player's class-wide entry point. Game code asks it to play a clip and never
// holds a sound source itself; until the level's sound player exists the call plays nothing.
#pragma once

#include "core/common.h"

namespace orvan {

class AudioManager {
 public:
  // Plays `clip` once as a sound effect; an empty clip is ignored.
  static void PlaySound(const AudioClip& clip);
};

}  // namespace orvan
