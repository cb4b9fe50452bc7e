// The start-up colour tables: the 16 text colours, the default 256-colour
// table (the standard VGA one) and the 64-colour table (EGA rgbRGB), every
// entry 0xAARRGGBB with alpha 255.
#pragma once
#include <cstdint>

struct palette_tables {
  uint32_t colors_256[256] = {};  // default 256-colour table; 0-15 are the text colours
  uint32_t colors_64[64] = {};    // default 64-colour table
  bool loaded = false;            // palette_load has run
};
extern palette_tables g_palettes;

// The text colours 0-15 (black, blue, ..., white) as the table holds them.
extern const uint32_t text_colors[16];

// Start-up: fills both tables from the 6-bit source values, alpha forced to
// 255. Running it again changes nothing.
void palette_load();
