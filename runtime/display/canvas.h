// The three canvases shared by the screen update (main-loop thread) and
// the display callback (display thread), the cell renderer and the render
// selection.
//
// Hand-over: canvas states are atomics. Each side makes only its own
// transitions: the screen update takes a canvas with a compare-exchange from
// free (1) or complete (3) to being drawn (2) and later stores 3 or 1; the
// display side takes a complete canvas to shown (4) with a compare-exchange
// from 3 and frees older complete canvases with a compare-exchange from 3. So a
// canvas the screen update has started to draw can never be chosen, and a
// canvas the display has chosen can never be drawn over.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

enum canvas_state : uint32_t {
  canvas_free = 1,
  canvas_drawing = 2,
  canvas_complete = 3,
  canvas_shown = 4
};

// Render pixels x0 <= x < x1, y0 <= y < y1 (y down); empty when x0 >= x1.
struct pixel_rect {
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct render_canvas {
  std::atomic<uint32_t> state{canvas_free};  // 1 free, 2 drawing, 3 complete, 4 shown
  std::atomic<int64_t> order{0};             // render_counter when taken; larger is newer
  uint32_t* pixels = nullptr;                // width x height pixels 0xAARRGGBB
  uint32_t width = 0;                        // render size in pixels
  uint32_t height = 0;
  uint32_t capacity = 0;  // bytes allocated for pixels
  // The render this one was copied from and drawn over (0: drawn whole), and
  // the pixels where the two differ, so that a display holding the base
  // needs only those.
  int64_t base_order = 0;
  pixel_rect dirty;
};

// The window's full-screen state. Alt+Enter asks for the next mode
// (fullscreen_advance); the window applies it and draws the next render whole.
struct fullscreen_state {
  std::atomic<int32_t> request{-1};        // -1 none, 0 leave, 1 stretched, 2 aspect kept
  std::atomic<int32_t> mode{0};            // mode in force: 0 windowed, 1, 2
  std::atomic<int32_t> smooth{0};          // 1: linear filtering in full screen
  std::atomic<int32_t> change_pending{0};  // the next graphics frame must be new
};

struct canvas_store {
  render_canvas canvases[3];
  std::atomic<int64_t> render_counter{1};
  std::atomic<int64_t> published_render{0};  // order of the render finished last
  std::atomic<uint32_t> display_lock{0};     // 0 free, 1 asked by a statement, 2 granted
  std::atomic<uint32_t> update_count{
      0};  // main-loop turns that updated the screen; bit 3 is the blink phase
  std::atomic<void (*)()> published_hook{
      nullptr};                 // the host's render_published (kept by canvases_reset)
  fullscreen_state fullscreen;  // (kept by canvases_reset; fullscreen_reset clears it)
};
extern canvas_store g_canvases;

// A render the screen update drew, and the pixels it changed.
struct drawn_render {
  int64_t order = 0;
  pixel_rect dirty;
};

// What the screen update keeps between runs (main-loop thread only).
struct screen_update_state {
  std::vector<uint8_t> kept_cells;  // the page's cells as last drawn, 2 bytes each
  std::vector<uint8_t> page_cells;  // the page's cells read for this update
  drawn_render history[8];          // the renders drawn last, oldest first
  uint32_t history_count = 0;
  uint32_t working_palette[256] = {};  // colour table the last render used
  uint32_t blink_phase = 0;            // phases used by the last render
  uint32_t cursor_phase = 0;
  int32_t cursor_x = -1;  // cursor cell of the last render, from 0
  int32_t cursor_y = -1;
  bool cursor_drawn = false;    // the last render shows the cursor's lines
  bool previous_valid = false;  // the last render can be built on
  int64_t previous_order = 0;   // order of the last render drawn
  bool blink_mode = true;       // attribute bit 7 blinks; off: it is background
  uint32_t cells_drawn = 0;     // cells drawn by the last update (tests)
};
extern screen_update_state g_update_state;

// Start-up: every canvas free with order 0 and no pixels; the render counter
// at 1 and the update state cleared (pixel buffers of earlier runs freed).
// Also makes sure the colour and glyph tables are loaded.
void canvases_reset();
// Start-up: windowed, no request, no smoothing, no change pending.
void fullscreen_reset();
// Alt+Enter: one step along windowed, stretched, stretched smooth, aspect
// kept, aspect kept smooth, and back to windowed (the keyboard's Alt+Enter
// action, which start-up installs).
void fullscreen_advance();
// Renders display_page into a canvas when it changed (main-loop thread); an
// unchanged page takes no canvas for long and publishes nothing.
void screen_update();
// A function the screen update calls after it publishes a render, so that
// a host can sleep until there is something to show; nullptr for none. It
// runs on the main-loop thread and must not block.
void render_set_published_hook(void (*hook)());
// Render selection for the display callback: the canvas to draw, or -1 when
// there is nothing to draw. `changed` is set when the chosen canvas is not
// the one shown before (upload a new texture then). The chosen canvas stays
// in state 4, its pixels untouched, until a later call chooses a newer one.
int render_select(bool& changed);
// The same, for a caller that draws the chosen canvas whether it is new or not.
inline int render_select() {
  bool changed = false;
  return render_select(changed);
}

// Pixel rows a cursor fills within a cell: first to last inclusive; none
// when first > last. start/end are the cursor scan lines (0-31).
struct cursor_span {
  int32_t first;
  int32_t last;
};
cursor_span cursor_rows(uint32_t start_line, uint32_t end_line, uint32_t cell_height);
