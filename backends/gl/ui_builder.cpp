/*
 * Walks the widgets in the order Presentation gives them and appends each one's image, then its
 * text, so later triangles paint over earlier ones. Positions are worked out in screen pixels and
 * multiplied by k_ as they are written. Solid shapes sample the font's white spot, which lets them
 * share the glyphs' texture. Each Build replaces the previous vertices.
 */
#include "backends/gl/ui_builder.h"

#include <algorithm>
#include <cmath>

#include "platform/backend.h"
#include "platform/font.h"

namespace plat::gl {

// Two triangles sharing one diagonal. The v coordinates are crossed, v1 on the bottom edge and v0
// on the top, because the atlas runs downward while window y runs upward.
void UiBuilder::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const float* c) {
  x0 *= k_, x1 *= k_, y0 *= k_, y1 *= k_;
  UiVertex a{x0, y0, u0, v1, c[0], c[1], c[2], c[3]}, b{x1, y0, u1, v1, c[0], c[1], c[2], c[3]};
  UiVertex d{x1, y1, u1, v0, c[0], c[1], c[2], c[3]}, e{x0, y1, u0, v0, c[0], c[1], c[2], c[3]};
  vertices_.insert(vertices_.end(), {a, b, d, a, d, e});
}

void UiBuilder::Build(float pixelScale) {
  vertices_.clear();
  k_ = pixelScale;
  const Font& font = Font::Default();
  const Vec2 white = font.whiteUV();
  std::vector<TextLine> lines;
  for (const Widget* w : Presentation::widgets()) {
    if (w->alpha <= 0) continue;
    SceneObject o = w->gameObject();
    const Rect r = w->rect;
    if (const Image* img = o.GetComponent<Image>(); img && img->enabled()) {
      Color c = img->color;
      if (const Button* b = o.GetComponent<Button>(); b && b->enabled()) {
        Color t = b->tint();
        c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
      }
      float rgba[4] = {c.r, c.g, c.b, c.a * w->alpha};
      float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
      if (rgba[3] > 0 && fill > 0) {
        switch (img->fillMethod) {
          case FillMethod::None:
            Quad(r.x, r.y, r.x + r.width, r.y + r.height, white.x, white.y, white.x, white.y, rgba);
            break;
          case FillMethod::Horizontal:
            Quad(r.x, r.y, r.x + r.width * fill, r.y + r.height, white.x, white.y, white.x, white.y, rgba);
            break;
          case FillMethod::Vertical:
            Quad(r.x, r.y, r.x + r.width, r.y + r.height * fill, white.x, white.y, white.x, white.y, rgba);
            break;
          case FillMethod::Radial: {
            // Clockwise from the top, the fan's rim on the rectangle's edge.
            const float cx = r.x + r.width / 2, cy = r.y + r.height / 2, hw = r.width / 2, hh = r.height / 2;
            // Follows a ray from the centre to the nearer side of the rectangle. With hw 50 and hh
            // 20, angle 0 gives dx 0 and dy 1, so t = min(1e9, 20) = 20: the middle of the top
            // edge. The 1e-6 tests avoid dividing by almost zero.
            auto rim = [&](float ang) {
              float dx = std::sin(ang), dy = std::cos(ang);
              float t = std::min(std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e9f, std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e9f);
              return Vec2{cx + dx * t, cy + dy * t};
            };
            // A full turn takes 32 slices, a quarter takes 8, and the smallest fill still gets
            // one.
            const int steps = std::max(1, static_cast<int>(std::ceil(fill * 32)));
            const float total = fill * 6.2831853f;
            Vec2 prev = rim(0);
            for (int i = 1; i <= steps; ++i) {
              Vec2 next = rim(total * i / steps);
              for (Vec2 p : {Vec2{cx, cy}, prev, next})
                vertices_.push_back({p.x * k_, p.y * k_, white.x, white.y, rgba[0], rgba[1], rgba[2], rgba[3]});
              prev = next;
            }
            break;
          }
        }
      }
    }
    if (const Text* t = o.GetComponent<Text>(); t && t->enabled() && !t->text.empty()) {
      const float px = t->pixelSize > 0 ? t->pixelSize : t->fontSize * w->scale;
      // Glyph offsets and advances are measured at kBakeSize; kk scales them to the wanted size.
      const float kk = px / Font::kBakeSize;
      t->Lines(font, px, r.width, lines);
      const float lh = font.lineHeight(px);
      const float blockH = lh * static_cast<float>(lines.size());
      // The value is read as a cell of a 3 by 3 grid, row by row: 5 is column 2, row 1, so fx = 1
      // (right) and fy = 0.5 (middle).
      const int a = static_cast<int>(t->alignment);
      const float fx = static_cast<float>(a % 3) * 0.5f;
      const float fy = static_cast<float>(a / 3) * 0.5f;  // 0 top, 1 bottom
      // In a box 100 high at y 0, a block 40 high has its top at 100, 70 or 40 for fy 0, 0.5 or 1.
      float top = r.y + r.height - (r.height - blockH) * fy;
      float col[4] = {t->color.r, t->color.g, t->color.b, t->color.a * w->alpha};
      float shade[4] = {0, 0, 0, 0.55f * col[3]};
      const float off = std::max(1.0f, px / 18);
      // The whole shadow is laid down before the text proper, so no shadow falls on a neighbouring
      // letter.
      for (int pass = t->shadow ? 0 : 1; pass < 2; ++pass) {
        const float* c = pass == 0 ? shade : col;
        const float dx = pass == 0 ? off : 0, dy = pass == 0 ? -off : 0;
        float baseline = top - font.ascent(px);
        for (const TextLine& l : lines) {
          float pen = std::round(r.x + (r.width - l.width) * fx) + dx;
          std::string_view s(t->text);
          // NextCodepoint moves i past the bytes it reads, so the loop has no step of its own.
          for (size_t i = l.begin; i < l.end;) {
            const Font::Glyph& g = font.GlyphFor(Font::NextCodepoint(s, i));
            // A glyph of no width draws nothing but still advances the pen.
            if (g.x1 > g.x0)
              Quad(pen + g.x0 * kk, baseline - g.y1 * kk + dy, pen + g.x1 * kk, baseline - g.y0 * kk + dy, g.u0, g.v0,
                   g.u1, g.v1, c);
            pen += g.advance * kk;
          }
          baseline -= lh;
        }
      }
    }
  }
}

}  // namespace plat::gl
