// The start-up tables: glyphs generated from the console fonts, colours and
// font metrics.
#include <gtest/gtest.h>

#include "runtime/display/font_metrics.h"
#include "runtime/display/glyph.h"
#include "runtime/screen/palette.h"

namespace {

// One glyph row as bits, bit 7 the leftmost pixel.
uint8_t row_bits(const uint8_t* glyph, uint32_t row) {
  uint8_t bits = 0;
  // Glyphs store one byte per pixel, eight per row, so row r starts at 8*r. Pixel x=0 maps to
  // 0x80. For example, left half (221) row 5 has pixels 0..3 set, giving 0xF0.
  for (uint32_t x = 0; x < 8; ++x) bits |= glyph[8 * row + x] ? uint8_t(0x80 >> x) : 0;
  return bits;
}

// One expected row pattern for a given code in the 8 x 16 or 8 x 8 table.
struct glyph_case {
  const char* name;
  uint32_t height;
  uint32_t code;
  uint32_t row;
  uint8_t bits;
};

TEST(glyph_tables, known_rows_of_both_fonts) {
  glyph_load();
  const glyph_case cases[] = {
      {"full block", 16, 219, 0, 0xFF},
      {"full block", 16, 219, 15, 0xFF},
      {"full block", 8, 219, 0, 0xFF},
      {"full block", 8, 219, 7, 0xFF},
      {"left half", 16, 221, 5, 0xF0},
      {"right half", 16, 222, 5, 0x0F},
      {"left half", 8, 221, 3, 0xF0},
      {"space", 16, 32, 7, 0x00},
      {"null", 16, 0, 7, 0x00},
      {"space", 8, 32, 3, 0x00},
      {"smiley", 16, 1, 2, 0x7E},
      // 8 x 8 codes taken from the second font: cent, yen, right guillemet
      {"cent", 8, 0x9B, 0, 0x18},
      {"cent", 8, 0x9B, 2, 0x7E},
      {"yen", 8, 0x9D, 0, 0x66},
      {"guillemet", 8, 0xAF, 1, 0xCC},
  };
  for (const glyph_case& c : cases) {
    // An 8 x 16 glyph takes 128 bytes and an 8 x 8 glyph takes 64. For example, code 219 starts at
    // byte 28032 of the 8 x 16 table.
    const uint8_t* glyph =
        c.height == 16 ? &g_glyphs.glyphs_8x16[c.code * 128] : &g_glyphs.glyphs_8x8[c.code * 64];
    EXPECT_EQ(row_bits(glyph, c.row), c.bits) << c.name << " 8x" << c.height << " row " << c.row;
  }
  // All 128 bytes are checked: the space is empty throughout and the full block is set throughout.
  for (uint32_t i = 0; i < 128; ++i) {
    ASSERT_EQ(g_glyphs.glyphs_8x16[32 * 128 + i], 0);
    ASSERT_EQ(g_glyphs.glyphs_8x16[219 * 128 + i], 255);
  }
  // Every pixel byte is 0 or 255.
  for (uint8_t b : g_glyphs.glyphs_8x16) ASSERT_TRUE(b == 0 || b == 255);
}

TEST(palette_tables, text_colours_vga_and_ega_tables_with_full_alpha) {
  palette_load();
  // The first 16 entries of the 256-colour table are the text colours.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(g_palettes.colors_256[i], text_colors[i]) << i;
  EXPECT_EQ(text_colors[6], 0xFFAA5500u);  // brown
  EXPECT_EQ(text_colors[14], 0xFFFFFF55u);
  struct entry {
    uint32_t index;
    uint32_t color;
  };
  // The samples cover the greyscale start and end, the bright hues, two darker entries and the
  // zero tail from 248.
  const entry vga[] = {
      {16, 0xFF000000},  {31, 0xFFFFFFFF},  {32, 0xFF0000FF},  {36, 0xFFFF00FF},  {40, 0xFFFF0000},
      {44, 0xFFFFFF00},  {48, 0xFF00FF00},  {52, 0xFF00FFFF},  {104, 0xFF000071}, {176, 0xFF000041},
      {247, 0xFF2C3041}, {248, 0xFF000000}, {255, 0xFF000000},
  };
  for (const entry& e : vga) EXPECT_EQ(g_palettes.colors_256[e.index], e.color) << e.index;
  const entry ega[] = {{0, 0xFF000000},  {1, 0xFF0000AA},  {7, 0xFFAAAAAA},
                       {20, 0xFFAA5500}, {56, 0xFF555555}, {63, 0xFFFFFFFF}};
  // The 64-entry table holds the text colours at their own indices, for example brown at 20 and
  // dark grey at 56.
  for (const entry& e : ega) EXPECT_EQ(g_palettes.colors_64[e.index], e.color) << e.index;
  // All 256 entries have an alpha byte of 0xFF.
  for (uint32_t c : g_palettes.colors_256) EXPECT_EQ(c >> 24, 0xFFu);
}

TEST(font_metrics_table, cell_sizes_by_font_number) {
  struct metric_case {
    uint32_t font, width, height, glyph_height, first_row;
    bool doubled;
  };
  // Font 14 draws 16-row glyphs from row 1 into a 14-row cell. Fonts 9, 15 and 17 repeat 8, 14 and
  // 16 with a doubled 16-wide cell.
  const metric_case cases[] = {{8, 8, 8, 8, 0, false},    {14, 8, 14, 16, 1, false},
                               {16, 8, 16, 16, 0, false}, {9, 16, 8, 8, 0, true},
                               {15, 16, 14, 16, 1, true}, {17, 16, 16, 16, 0, true}};
  for (const metric_case& c : cases) {
    const font_metrics* m = font_metrics_find(c.font);
    ASSERT_NE(m, nullptr) << c.font;
    EXPECT_EQ(m->cell_width, c.width) << c.font;
    EXPECT_EQ(m->cell_height, c.height) << c.font;
    EXPECT_EQ(m->glyph_height, c.glyph_height) << c.font;
    EXPECT_EQ(m->first_row, c.first_row) << c.font;
    EXPECT_EQ(m->doubled, c.doubled) << c.font;
  }
  // An unknown font number gives nullptr.
  EXPECT_EQ(font_metrics_find(32), nullptr);
}

}  // namespace
