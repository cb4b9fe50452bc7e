// The font metric table: cell size and glyph source of each built-in font.
#pragma once
#include <cstdint>

struct font_metrics {
  uint32_t font;          // font number
  uint32_t cell_width;    // pixels
  uint32_t cell_height;   // pixels
  uint32_t glyph_height;  // 8 or 16: which glyph table
  uint32_t first_row;     // first glyph row used
  bool doubled;           // each glyph pixel drawn twice across
};

// The metrics of a font number; nullptr for a number the table lacks.
const font_metrics* font_metrics_find(uint32_t font);
