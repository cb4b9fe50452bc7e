#include "runtime/display/glyph.h"

// Generated from the console fonts (tools/fontgen): one byte per glyph row,
// bit 7 the leftmost pixel.
extern const uint8_t glyph_bits_8x16[256 * 16];
extern const uint8_t glyph_bits_8x8[256 * 8];

glyph_tables g_glyphs;

namespace {

void expand(const uint8_t* bits, uint32_t rows, uint8_t* pixels) {
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t x = 0; x < 8; ++x) pixels[8 * r + x] = (bits[r] & (0x80 >> x)) ? 255 : 0;
}

}  // namespace

void glyph_load() {
  if (g_glyphs.loaded) return;
  expand(glyph_bits_8x8, 256 * 8, g_glyphs.glyphs_8x8);
  expand(glyph_bits_8x16, 256 * 16, g_glyphs.glyphs_8x16);
  g_glyphs.loaded = true;
}
