// The interface's typeface: DejaVu Sans baked once into a glyph atlas (Latin-1), with the
// metrics that both the layout of text labels and the renderers use, so what the headless
// backend measures is what the window draws. The atlas also holds a white block, so plain
// rectangles and glyphs share one texture and one draw call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace plat {

class Font {
 public:
  // Glyphs are baked at this pixel size; labels scale them.
  static constexpr float kBakeSize = 40;
  struct Glyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad from the pen position, y down, at kBakeSize
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float advance = 0;
  };
  // The one font, loaded on first use. Without the font file (or stb) text keeps plain metrics
  // and is drawn as blocks, never a crash.
  static const Font& Default();

  const Glyph& GlyphFor(uint32_t codepoint) const;
  // Width in pixels of one line of UTF-8 text at `size` pixels.
  float LineWidth(std::string_view text, float size) const;
  float lineHeight(float size) const { return (ascent_ - descent_ + lineGap_) * size / kBakeSize; }
  float ascent(float size) const { return ascent_ * size / kBakeSize; }
  bool loaded() const { return loaded_; }
  const std::string& file() const { return file_; }

  int atlasWidth() const { return atlasW_; }
  int atlasHeight() const { return atlasH_; }
  const std::vector<uint8_t>& atlas() const { return atlas_; }  // one byte of coverage per pixel
  Vec2 whiteUV() const { return white_; }

  // Next code point of UTF-8 text at `i` (moves `i`); malformed bytes read as '?'.
  static uint32_t NextCodepoint(std::string_view s, size_t& i);

 private:
  Font();
  bool loaded_ = false;
  std::string file_;
  float ascent_ = 30, descent_ = -9, lineGap_ = 0;
  int atlasW_ = 1024, atlasH_ = 1024;
  std::vector<uint8_t> atlas_;
  std::vector<Glyph> glyphs_;  // code points 32..255
  Glyph fallback_;
  Glyph tab_;  // nothing drawn, the width of two spaces (stat lists line up with tabs)
  Vec2 white_;
};

}  // namespace plat
