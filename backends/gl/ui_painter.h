// Draws the interface's triangles (backends/gl/ui_builder.h) over the window in one draw call,
// with the font atlas as the only texture. Lives next to the renderer; call Draw from its overlay hook.
#pragma once

#include <memory>
#include <string>

#include "backends/gl/ui_builder.h"

namespace plat::gl {

class UiPainter {
 public:
  UiPainter();
  ~UiPainter();
  bool Init(bool gles, std::string& error);
  void Shutdown();
  // Gathers the interface and draws it into the bound framebuffer of this many pixels;
  // `pixelScale` is drawable pixels per screen pixel.
  void Draw(int pixelWidth, int pixelHeight, float pixelScale);
  const UiBuilder& builder() const { return builder_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  UiBuilder builder_;
};

}  // namespace plat::gl
