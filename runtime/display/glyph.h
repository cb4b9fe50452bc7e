// The built-in glyph tables for code page 437, one byte per pixel
// (0 = background, 255 = foreground), 8 bytes per glyph row, indexed by
// character code. Filled at start-up from the generated bit tables.
#pragma once
#include <cstdint>

struct glyph_tables {
  uint8_t glyphs_8x8[256 * 64] = {};    // 8 x 8 glyphs, 64 bytes each
  uint8_t glyphs_8x16[256 * 128] = {};  // 8 x 16 glyphs, 128 bytes each
  bool loaded = false;                  // glyph_load has run
};
extern glyph_tables g_glyphs;

// Start-up: expands the bit tables. Running it again changes nothing.
void glyph_load();
