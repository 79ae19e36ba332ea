// The interface's drawing as vertex data, gathered on the CPU with no GL call: every visible
// element's image (plain, sprite-coloured or partly filled) and text glyphs become triangles in
// window pixels that sample one texture, the font atlas with its white block, so the whole
// interface is one draw call. The GL renderer uploads and draws it; benchmarks read it directly.
#pragma once

#include <vector>

namespace plat::gl {

struct UiVertex {
  float x, y;  // window pixels, bottom-left origin
  float u, v;
  float r, g, b, a;
};

class UiBuilder {
 public:
  // Lays the widget tree out for the current screen and gathers its triangles; `pixelScale`
  // maps screen pixels to the drawable's pixels (1 unless the window is high-density).
  void Build(float pixelScale = 1);
  const std::vector<UiVertex>& vertices() const { return vertices_; }
  int DrawCallCount() const { return vertices_.empty() ? 0 : 1; }

 private:
  void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const float* rgba);
  std::vector<UiVertex> vertices_;
  float k_ = 1;
};

}  // namespace plat::gl
