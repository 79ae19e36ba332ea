// The renderer: draws what FrameBuilder gathered with OpenGL 3.3 core, written in the part of
// it that OpenGL ES 3.0 and WebGL2 also have. Instanced primitives lit by the sun with a shadow
// map and ambient light, the terrain's height fields, line ribbons, particle sprites, drawn
// multisampled into an off-screen image that is blurred behind menus and then shown; after it,
// the interface is drawn on top through the overlay hook. All GL calls of the game live here.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/gl/frame_builder.h"

namespace plat::gl {

struct RenderSettings {
  int msaaSamples = 4;
  int shadowMapSize = 2048;
  bool gles = false;  // the context is OpenGL ES 3.0 (shaders say so)
  ColourPalette palette = ColourPalette::Standard;
};

struct RenderStats {
  int drawCalls = 0;
  size_t instances = 0;
  int batches = 0;
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // With a current GL context: compiles the shaders and makes the meshes. False with a reason.
  bool Init(const RenderSettings& settings, std::string& error);
  // Frees the GL objects (the context must still be current).
  void Shutdown();

  // Gathers and draws the current frame into the window's framebuffer of this many pixels.
  void Render(int pixelWidth, int pixelHeight);
  // Drawn after the world, in window pixels (the interface's widget tree goes here).
  using OverlayHook = std::function<void(int pixelWidth, int pixelHeight)>;
  void SetOverlay(OverlayHook hook) { overlay_ = std::move(hook); }

  // The last frame shown, top row first, RGBA.
  bool ReadPixels(int pixelWidth, int pixelHeight, std::vector<uint8_t>& rgba) const;
  const RenderStats& stats() const { return stats_; }
  const FrameBuilder& frame() const { return builder_; }
  std::string glInfo() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  FrameBuilder builder_;
  OverlayHook overlay_;
  RenderStats stats_;
};

}  // namespace plat::gl
