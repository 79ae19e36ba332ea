/*
 * Builds one glyph atlas in the constructor and afterwards only reads from it. The constructor
 * either bakes the font file or falls back to solid blocks, then places the white patch, and only
 * then derives the replacement and tab glyphs, because each step uses the one before. Measuring
 * text runs from NextCodepoint to GlyphFor, and LineWidth adds the advances in bake-size units and
 * scales the sum once at the end.
 */
#include "platform/font.h"

#include <cstdlib>

#include "platform/log.h"
#include "platform/resources.h"

#if ORVAN_HAVE_STB
#include <stb/stb_truetype.h>  // the implementation comes from Debian's libstb
#endif

namespace plat {

namespace {
constexpr uint32_t kFirst = 32, kCount = 224;

std::string FontFile() {
  if (const char* env = std::getenv("ORVAN_FONT")) return env;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}
}  // namespace

const Font& Font::Default() {
  static const Font* font = new Font();  // lives as long as the program
  return *font;
}

Font::Font() {
  atlas_.assign(static_cast<size_t>(atlasW_) * atlasH_, 0);
  glyphs_.resize(kCount);
  int used = 0;
  file_ = FontFile();
#if ORVAN_HAVE_STB
  std::string ttf;
  if (Resources::ReadTextFile(file_, ttf)) {
    std::vector<stbtt_bakedchar> baked(kCount);
    auto* data = reinterpret_cast<const unsigned char*>(ttf.data());
    // A positive result is the first unused row and means that every glyph fitted. Holding back
    // eight rows leaves space for the white patch: with 1016 rows used it covers rows 1017 to 1020
    // of 1024.
    int row = stbtt_BakeFontBitmap(data, 0, kBakeSize, atlas_.data(), atlasW_, atlasH_ - 8, kFirst, kCount, baked.data());
    stbtt_fontinfo info;
    if (row > 0 && stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
      int a, d, g;
      stbtt_GetFontVMetrics(&info, &a, &d, &g);
      float s = stbtt_ScaleForPixelHeight(&info, kBakeSize);
      ascent_ = a * s, descent_ = d * s, lineGap_ = g * s;
      for (uint32_t i = 0; i < kCount; ++i) {
        const stbtt_bakedchar& b = baked[i];
        glyphs_[i] = {b.xoff, b.yoff, b.xoff + (b.x1 - b.x0), b.yoff + (b.y1 - b.y0),
                      b.x0 / float(atlasW_), b.y0 / float(atlasH_), b.x1 / float(atlasW_), b.y1 / float(atlasH_),
                      b.xadvance};
      }
      used = row;
      loaded_ = true;
    }
  }
#endif
  if (!loaded_) {
    Log::Warning("interface font " + file_ + " could not be loaded: text is drawn as blocks");
    for (uint32_t i = 0; i < kCount; ++i) glyphs_[i].advance = kBakeSize * 0.55f;
  }
  // A white block below the glyphs: plain rectangles sample its middle.
  int y0 = used + 1;
  for (int y = y0; y < y0 + 4 && y < atlasH_; ++y)
    for (int x = 0; x < 4; ++x) atlas_[static_cast<size_t>(y) * atlasW_ + x] = 255;
  white_ = {2.0f / atlasW_, (y0 + 2.0f) / atlasH_};
  if (!loaded_) {
    // With the default ascent of 30 and an advance of 22, a block spans x 2 to 20 and rises 21
    // above the baseline. All its corners share one white texel position.
    for (auto& g : glyphs_) {
      g.x0 = 2, g.x1 = g.advance - 2, g.y0 = -ascent_ * 0.7f, g.y1 = 0;
      g.u0 = g.u1 = white_.x, g.v0 = g.v1 = white_.y;
    }
  }
  fallback_ = glyphs_['?' - kFirst];
  tab_ = Glyph{};
  tab_.advance = 2 * glyphs_[' ' - kFirst].advance;
}

const Font::Glyph& Font::GlyphFor(uint32_t cp) const {
  if (cp >= kFirst && cp < kFirst + kCount) return glyphs_[cp - kFirst];
  return cp == '\t' ? tab_ : fallback_;
}

float Font::LineWidth(std::string_view text, float size) const {
  float w = 0;
  for (size_t i = 0; i < text.size();) w += GlyphFor(NextCodepoint(text, i)).advance;
  return w * size / kBakeSize;
}

uint32_t Font::NextCodepoint(std::string_view s, size_t& i) {
  auto c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return '?';
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // further bytes. For C3 A9 this gives 3, then 3 * 64 + 0x29 = 233.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so the next call starts with it and a valid character
    // after a cut-off sequence is kept.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

}  // namespace plat
