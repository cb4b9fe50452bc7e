// Display tests: the start-up tables, the text screen and empty canvases.
#pragma once
#include "runtime/display/canvas.h"
#include "runtime/display/glyph.h"
#include "runtime/screen/palette.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/screen/text_page.h"
#include "tests/support/runtime_fixture.h"

// Each test starts with the colour and glyph tables loaded, the text screen set up, all canvases
// reset and blink phase 0. The only shared state is the global canvases and text page, which the
// helpers below read and write directly.
class display_fixture : public runtime_fixture {
 protected:
  void SetUp() override {
    runtime_fixture::SetUp();
    palette_load();
    glyph_load();
    text_screen_init();
    canvases_reset();
    // Phase 0 fixes how blinking cells and the cursor look in the first render.
    set_phase(0);
  }
  void TearDown() override {
    // Resetting again means no render from this test is left for the next one.
    canvases_reset();
    runtime_fixture::TearDown();
  }
  // Any nonzero phase stores 8 and zero stores 0. Per the screen-update tests, the phase flips
  // every eight updates, so 8 lands in phase 1.
  static void set_phase(uint32_t phase) { g_canvases.update_count.store(phase ? 8 : 0); }
  static void set_cell(uint32_t index, uint8_t code, uint8_t attr) {
    // Each cell takes two bytes: the code at 2*index and the attribute right after it. For
    // example, index 81 uses bytes 162 and 163, which is column 1 of row 1 on an 80-column page.
    lowmem_store(lowmem_text_pages + 2 * index, code);
    lowmem_store(lowmem_text_pages + 2 * index + 1, attr);
  }
  // The newest complete canvas, or -1.
  static int newest_complete() {
    int found = -1;
    // Only the three slots are scanned. The strict > means a tie in order keeps the lower index.
    for (int i = 0; i < 3; ++i)
      if (g_canvases.canvases[i].state.load() == canvas_complete &&
          (found < 0 ||
           g_canvases.canvases[i].order.load() > g_canvases.canvases[found].order.load()))
        found = i;
    return found;
  }
  static uint32_t pixel(int canvas, uint32_t x, uint32_t y) {
    const render_canvas& s = g_canvases.canvases[canvas];
    // Pixels are row-major, so a row is `width` pixels long.
    return s.pixels[y * s.width + x];
  }
  // Every pixel of the 8 x 16 cell (column, row from 0) that is not `want`.
  static int cell_pixels_not(int canvas, uint32_t column, uint32_t row, uint32_t want) {
    int n = 0;
    for (uint32_t y = 0; y < 16; ++y)
      for (uint32_t x = 0; x < 8; ++x) n += pixel(canvas, column * 8 + x, row * 16 + y) != want;
    return n;
  }
};

// Colours of the default table.
constexpr uint32_t black = 0xFF000000, blue = 0xFF0000AA, light_grey = 0xFFAAAAAA,
                   dark_grey = 0xFF555555, yellow = 0xFFFFFF55, white = 0xFFFFFFFF;
