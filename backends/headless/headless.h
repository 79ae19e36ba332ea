// Drives the engine layer without a window: a fixed frame length, the virtual 1280x720 screen,
// scripted input applied at the start of each frame, and no sound. After each frame it records
// what a window would have been handed (platform/backend.h) and takes the sound commands, so
// tests can assert on what a player would see and hear. Tests and `orvan sim` use it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backends/headless/input_script.h"
#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace plat {

// One frame as a window receives it, by value: the screen, the main camera, the visible
// meshes, lines and particles, the live sound sources and the sound commands of the frame.
// Lists are in the order the backend lists hand them over.
struct FrameRecord {
  struct View {
    bool present = false;  // a main camera exists
    ObjId object;
    Vec3 position;
    Quat rotation;
    float fieldOfView = 60, nearClipPlane = 0.3f, farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;
  };
  struct Mesh {
    ObjId object;
    std::string mesh;
    Material material;
    Vec3 position;  // world transform
    Quat rotation;
    Vec3 scale;
  };
  struct Line {
    ObjId object;
    std::vector<Vec3> points;  // world space
    float startWidth = 0, endWidth = 0;
    Color color;
  };
  struct Particles {
    ObjId object;
    std::string texture;
    Color color;
    float lifetime = 0;
    std::vector<ParticleEmitter::Particle> alive;  // oldest first, world space
  };
  struct Source {
    uint32_t soundId = 0;
    ObjId object;
    Vec3 position;
    float volume = 1;
    bool spatial = false;
    bool playing = false;
  };

  // One visible interface element, back to front: where it is, how it looks, what it says.
  struct Element {
    ObjId object;
    std::string name;
    std::string path;  // names from its root element down, "HUD/ButSpawn/Text"
    Rect rect;         // screen pixels, bottom-left origin
    float alpha = 1;
    bool interactable = true;
    bool hasImage = false;
    Color color;  // the image's colour with the button tint, before alpha
    FillMethod fill = FillMethod::None;
    float fillAmount = 1;
    std::string sprite;
    bool hasText = false;
    std::string text;
    float textPixels = 0;
    Color textColor;
    bool isButton = false;
    ButtonState buttonState = ButtonState::Normal;
    Vec2 centre() const { return {rect.x + rect.width / 2, rect.y + rect.height / 2}; }
  };

  long frame = -1;  // the backend's frame number: 0 for the first it ran
  ScreenInfo screen;
  View camera;
  std::vector<Mesh> meshes;
  std::vector<Line> lines;
  std::vector<Particles> particles;
  std::vector<Source> sources;
  std::vector<SoundCommand> sounds;  // taken from the queue at the end of the frame, in order
  std::vector<Element> elements;

  // The first visible element whose path is `path` or ends with "/" + `path`; null if none.
  const Element* Find(std::string_view path) const;
  // Its text, or "" when it is not shown.
  std::string TextOf(std::string_view path) const;
  bool Shows(std::string_view path) const { return Find(path) != nullptr; }
};

class HeadlessBackend {
 public:
  explicit HeadlessBackend(float frameSeconds = 1.0f / 60.0f);

  // Input to replay, by frame number (0 = the next frame run by this backend).
  InputScript& script() { return script_; }
  void SetScript(InputScript s) { script_ = std::move(s); }

  // One frame: input for this frame, the engine's frame, then the record of what it showed.
  void Frame();
  void Frames(int n);
  // Runs frames until `done()` is true or `maxFrames` have run; returns whether done.
  bool RunUntil(const std::function<bool()>& done, long maxFrames);
  float frameSeconds() const { return frameSeconds_; }
  void SetFrameSeconds(float s) { frameSeconds_ = s; }
  long framesRun() const { return frames_; }
  // What the last frame run handed the window (frame -1 and empty before the first).
  const FrameRecord& lastFrame() const { return record_; }
  // Off: frames are not recorded (lastFrame() updates only its frame number and sound commands),
  // for runs that look at nothing, like the simulator's. On by default.
  void SetRecording(bool on) { recording_ = on; }

 private:
  void Record();
  float frameSeconds_;
  InputScript script_;
  long frames_ = 0;
  FrameRecord record_;
  bool recording_ = true;
  // Entries of earlier frames, kept with their buffers so that recording a frame like the last
  // one allocates nothing.
  std::vector<FrameRecord::Mesh> spareMeshes_;
  std::vector<FrameRecord::Line> spareLines_;
  std::vector<FrameRecord::Particles> spareParticles_;
};

}  // namespace plat
