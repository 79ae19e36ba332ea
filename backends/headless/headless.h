// Drives the engine layer without a window: a fixed frame length, the virtual 1280x720 screen,
// scripted input applied at the start of each frame, no sound. Tests and `orvan sim` use it.
#pragma once

#include <functional>

#include "platform/engine.h"
#include "platform/input.h"

namespace plat {

class HeadlessBackend {
 public:
  explicit HeadlessBackend(float frameSeconds = 1.0f / 60.0f);

  // Input to replay, by frame number (0 = the next frame run by this backend).
  InputScript& script() { return script_; }
  void SetScript(InputScript s) { script_ = std::move(s); }

  // One frame: input for this frame, then the engine's frame.
  void Frame();
  void Frames(int n);
  // Runs frames until `done()` is true or `maxFrames` have run; returns whether done.
  bool RunUntil(const std::function<bool()>& done, long maxFrames);
  float frameSeconds() const { return frameSeconds_; }
  void SetFrameSeconds(float s) { frameSeconds_ = s; }
  long framesRun() const { return frames_; }

 private:
  float frameSeconds_;
  InputScript script_;
  long frames_ = 0;
};

}  // namespace plat
