#include "backends/headless/headless.h"

namespace plat {

HeadlessBackend::HeadlessBackend(float frameSeconds) : frameSeconds_(frameSeconds) {
  Input::State().SetScreenSize(1280, 720);
}

void HeadlessBackend::Frame() {
  InputState& in = Input::State();
  in.BeginFrame(frameSeconds_);
  script_.ApplyFrame(static_cast<int>(frames_), in);
  Engine::Frame(frameSeconds_);
  ++frames_;
}

void HeadlessBackend::Frames(int n) {
  for (int i = 0; i < n; ++i) Frame();
}

bool HeadlessBackend::RunUntil(const std::function<bool()>& done, long maxFrames) {
  for (long i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    Frame();
  }
  return done();
}

}  // namespace plat
