#include "runtime/screen/palette.h"

palette_tables g_palettes;

const uint32_t text_colors[16] = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

namespace {

// A 6-bit DAC level widened to 8 bits by repeating its top bits.
uint32_t widen(uint32_t level6) { return (level6 << 2) | (level6 >> 4); }

uint32_t rgb6(uint32_t r, uint32_t g, uint32_t b) {
  return 0xFF000000u | (widen(r) << 16) | (widen(g) << 8) | widen(b);
}

// Grey ramp of entries 16-31.
const uint8_t grey_levels[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                 0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};

// Entries 32-247: three intensities x three saturations, each a run of 24
// hues. A run walks the colour wheel from blue over magenta, red, yellow,
// green and cyan back towards blue using five levels from low to high.
const uint8_t hue_levels[9][5] = {
    {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
};

void hue_run(const uint8_t* levels, uint32_t* out) {
  // Each step raises or lowers one component by one level index.
  int r = 0, g = 0, b = 4;
  const int moves[6][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  int n = 0;
  for (const auto& m : moves)
    for (int step = 0; step < 4; ++step) {
      out[n++] = rgb6(levels[r], levels[g], levels[b]);
      r += m[0];
      g += m[1];
      b += m[2];
    }
}

}  // namespace

void palette_load() {
  if (g_palettes.loaded) return;
  for (int i = 0; i < 16; ++i) g_palettes.colors_256[i] = text_colors[i];
  for (int i = 0; i < 16; ++i)
    g_palettes.colors_256[16 + i] = rgb6(grey_levels[i], grey_levels[i], grey_levels[i]);
  for (int run = 0; run < 9; ++run) hue_run(hue_levels[run], &g_palettes.colors_256[32 + 24 * run]);
  for (int i = 248; i < 256; ++i) g_palettes.colors_256[i] = 0xFF000000u;
  // rgbRGB: bits 0-2 add two thirds of blue, green, red; bits 3-5 one third.
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t r = ((i >> 2) & 1) * 0xAA + ((i >> 5) & 1) * 0x55;
    uint32_t g = ((i >> 1) & 1) * 0xAA + ((i >> 4) & 1) * 0x55;
    uint32_t b = (i & 1) * 0xAA + ((i >> 3) & 1) * 0x55;
    g_palettes.colors_64[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
  g_palettes.loaded = true;
}
