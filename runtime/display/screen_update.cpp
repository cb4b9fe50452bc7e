// The screen update on the main-loop thread: renders display_page into a
// canvas, redrawing only the cells that changed since the last render.
//
//   - canvas taking (compare-exchange from free or complete to drawing)
//   - change detection against the kept copy of the cells
//   - the cell renderer: glyph, colours, blinking
//   - the cursor shape
#include <cstdlib>
#include <cstring>

#include "platform/plat_time.h"
#include "runtime/control/message_box.h"
#include "runtime/display/font_metrics.h"
#include "runtime/display/canvas.h"
#include "runtime/display/glyph.h"
#include "runtime/screen/palette.h"
#include "runtime/screen/text_page.h"

canvas_store g_canvases;
screen_update_state g_update_state;

void render_set_published_hook(void (*hook)()) { g_canvases.published_hook.store(hook); }

namespace {

constexpr int canvas_count = 3;
constexpr int take_attempts = 4;

void render_page();

// Free beats complete; among complete canvases the oldest; among free canvases
// the highest-numbered. Returns -1 when every canvas is drawing or shown.
int take_canvas() {
  render_canvas* canvases = g_canvases.canvases;
  for (int attempt = 0; attempt < take_attempts; ++attempt) {
    int pick = -1;
    uint32_t pick_state = 0;
    int64_t counter = g_canvases.render_counter.load();
    int64_t oldest = 0;
    for (int i = 0; i < canvas_count; ++i) {
      if (canvases[i].state.load(std::memory_order_acquire) != canvas_complete) continue;
      int64_t order = canvases[i].order.load();
      if (order < counter && (pick < 0 || order < oldest)) {
        pick = i;
        oldest = order;
        pick_state = canvas_complete;
      }
    }
    for (int i = canvas_count - 1; i >= 0; --i)
      if (canvases[i].state.load(std::memory_order_acquire) == canvas_free) {
        pick = i;
        pick_state = canvas_free;
        break;
      }
    if (pick < 0) return -1;
    // The display side may choose a complete canvas at this very moment; the
    // compare-exchange lets exactly one side have it.
    if (canvases[pick].state.compare_exchange_strong(pick_state, canvas_drawing,
                                                     std::memory_order_acq_rel))
      return pick;
  }
  return -1;
}

// The newest canvas in state 3 or 4 other than `self`, or -1.
int newest_finished(int self) {
  int found = -1;
  int64_t best = 0;
  for (int i = 0; i < canvas_count; ++i) {
    if (i == self) continue;
    uint32_t state = g_canvases.canvases[i].state.load(std::memory_order_acquire);
    if (state != canvas_complete && state != canvas_shown) continue;
    int64_t order = g_canvases.canvases[i].order.load();
    if (found < 0 || order > best) {
      found = i;
      best = order;
    }
  }
  return found;
}

// A statement that wants to replace the display page asked (1): grant it
// (2); the page is then left alone until the statement sets 0.
void answer_display_lock() {
  if (g_canvases.display_lock.load() == 1) {
    g_canvases.display_lock.store(2);
    plat_yield();
  }
}

// An update that drew nothing frees its canvas and publishes nothing: the
// display keeps the render it shows and has no reason to draw it again.
// The canvas keeps the number of the render its pixels show (`held`).
void give_back(render_canvas& canvas, int64_t held) {
  canvas.order.store(held);
  canvas.state.store(canvas_free, std::memory_order_release);
}

bool ensure_pixels(render_canvas& canvas, uint32_t width, uint32_t height) {
  uint64_t bytes = uint64_t(width) * height * 4;
  if (canvas.capacity < bytes) {
    std::free(canvas.pixels);
    canvas.pixels = static_cast<uint32_t*>(std::malloc(bytes ? bytes : 4));
    canvas.capacity = canvas.pixels ? uint32_t(bytes) : 0;
    if (!canvas.pixels) return false;
  }
  canvas.width = width;
  canvas.height = height;
  return true;
}

struct cell_job {
  uint32_t* pixels;  // top-left pixel of the cell
  uint32_t stride;   // pixels per render row
  const font_metrics* metrics;
};

void draw_cell(const cell_job& job, uint8_t code, uint8_t attr, uint32_t blink_phase) {
  uint32_t fg_index = attr & 15, bg_index;
  if (g_update_state.blink_mode) {
    bg_index = (attr >> 4) & 7;
    if ((attr & 0x80) && blink_phase) fg_index = bg_index;
  } else {
    bg_index = (attr >> 4) & 15;
  }
  uint32_t fg = g_update_state.working_palette[fg_index],
           bg = g_update_state.working_palette[bg_index];
  const font_metrics& m = *job.metrics;
  const uint8_t* glyph =
      m.glyph_height == 16 ? &g_glyphs.glyphs_8x16[code * 128u] : &g_glyphs.glyphs_8x8[code * 64u];
  glyph += 8 * m.first_row;
  uint32_t* row = job.pixels;
  for (uint32_t y = 0; y < m.cell_height; ++y, row += job.stride, glyph += 8)
    for (uint32_t x = 0; x < m.cell_width; ++x) row[x] = glyph[m.doubled ? x / 2 : x] ? fg : bg;
}

void draw_cursor(const cell_job& job, uint8_t attr, uint32_t start_line, uint32_t end_line) {
  const font_metrics& m = *job.metrics;
  cursor_span span = cursor_rows(start_line, end_line, m.cell_height);
  uint32_t color = g_update_state.working_palette[attr & 15];
  for (int32_t y = span.first; y <= span.last; ++y)
    for (uint32_t x = 0; x < m.cell_width; ++x) job.pixels[uint32_t(y) * job.stride + x] = color;
}

}  // namespace

cursor_span cursor_rows(uint32_t start_line, uint32_t end_line, uint32_t cell_height) {
  const int32_t s = int32_t(start_line), e = int32_t(end_line), h = int32_t(cell_height);
  // Rows "at the bottom" count upward from the last row; a 16-row cell keeps
  // its last pixel row free.
  const int32_t bottom = h == 16 ? 14 : h - 1;
  auto at_bottom = [&](int32_t n) { return cursor_span{bottom - n + 1, bottom}; };
  auto run = [&](int32_t first, int32_t last) {
    if (first >= h) return cursor_span{1, 0};
    return cursor_span{first, last < h ? last : h - 1};
  };
  if (e == 0) return s == 0 ? run(0, 0) : cursor_span{1, 0};
  if (e < s) return run(e, h - 1);
  if (s == e) return s <= 3 ? run(s, s) : at_bottom(1);
  if (s >= 3) {
    if (e == s + 1) return at_bottom(2);
    if (e == s + 2) return at_bottom(3);
    return run(h - h / 2, h - 1);
  }
  if (s <= 1) return e <= 3 ? run(s, e) : run(s, h - 1);
  // s == 2
  if (e == 3) return run(2, 3);
  if (e == 4) return at_bottom(3);
  return run(2, h - 1);
}

void canvases_reset() {
  // The tables the renderer draws with; loading them again changes nothing.
  palette_load();
  glyph_load();
  for (render_canvas& canvas : g_canvases.canvases) {
    std::free(canvas.pixels);
    canvas.pixels = nullptr;
    canvas.width = canvas.height = canvas.capacity = 0;
    canvas.order.store(0);
    canvas.state.store(canvas_free);
  }
  g_canvases.render_counter.store(1);
  g_canvases.published_render.store(0);
  g_canvases.display_lock.store(0);
  g_update_state = screen_update_state{};
}

void screen_update() {
  answer_display_lock();
  if (g_canvases.display_lock.load() != 0) return;
  render_page();
  answer_display_lock();
}

namespace {

// Notes a render drawn and what it changed, forgetting the oldest.
void remember(int64_t order, const pixel_rect& dirty) {
  screen_update_state& r = g_update_state;
  const uint32_t capacity = sizeof r.history / sizeof r.history[0];
  if (r.history_count == capacity) {
    for (uint32_t i = 1; i < capacity; ++i) r.history[i - 1] = r.history[i];
    --r.history_count;
  }
  r.history[r.history_count++] = drawn_render{order, dirty};
}

// Brings `canvas`, whose pixels show render `held` (-1: unknown), to the
// picture of `base`: only the pixels that the renders drawn since `held`
// changed, when they are all remembered; every pixel otherwise.
void copy_from_base(render_canvas& canvas, const render_canvas& base, int64_t held) {
  const screen_update_state& r = g_update_state;
  const uint32_t count = r.history_count;
  uint32_t first = count;  // the first render drawn after `held`
  for (uint32_t i = 0; i < count && held >= 0; ++i)
    if (r.history[i].order == held) first = i + 1;
  if (first >= count || r.history[count - 1].order != base.order.load()) {
    std::memcpy(canvas.pixels, base.pixels, size_t(canvas.width) * canvas.height * 4);
    return;
  }
  pixel_rect area{canvas.width, canvas.height, 0, 0};
  for (uint32_t i = first; i < count; ++i) {
    const pixel_rect& d = r.history[i].dirty;
    if (d.x0 >= d.x1) continue;
    if (d.x0 < area.x0) area.x0 = d.x0;
    if (d.y0 < area.y0) area.y0 = d.y0;
    if (d.x1 > area.x1) area.x1 = d.x1;
    if (d.y1 > area.y1) area.y1 = d.y1;
  }
  for (uint32_t y = area.y0; y < area.y1; ++y)
    std::memcpy(canvas.pixels + size_t(y) * canvas.width + area.x0,
                base.pixels + size_t(y) * canvas.width + area.x0, size_t(area.x1 - area.x0) * 4);
}

// One screen update: the page as read now and what it asks of the render.
struct page_update {
  const text_page* page = nullptr;
  const font_metrics* metrics = nullptr;
  uint32_t columns = 0, rows = 0, width = 0, height = 0, cell_count = 0;
  const uint8_t* cells = nullptr;  // 2 bytes a cell, read for this update
  uint32_t phase = 0;              // blink phase of this update
  int32_t cursor_x = -1, cursor_y = -1;
  bool cursor_visible = false;
  bool cursor_moved = false;
  bool phase_changed = false;
};

// Reads the page's cells, palette, cursor and the blink phase; a new
// palette or cell count means the last render cannot be built on.
page_update read_page() {
  screen_update_state& r = g_update_state;
  page_update u;
  u.page = display_page;
  u.metrics = font_metrics_find(u.page->font);
  if (!u.metrics) u.metrics = font_metrics_find(16);
  u.columns = u.page->columns;
  u.rows = u.page->rows;
  u.width = u.columns * u.metrics->cell_width;
  u.height = u.rows * u.metrics->cell_height;
  u.cell_count = u.columns * u.rows;
  if (r.kept_cells.size() != 2 * size_t(u.cell_count)) {
    r.kept_cells.assign(2 * size_t(u.cell_count), 0);
    r.previous_valid = false;
  }
  r.page_cells.resize(2 * size_t(u.cell_count));
  u.cells = r.page_cells.data();
  page_cells_read(u.page, r.page_cells.data(), u.cell_count);
  const uint32_t* palette = u.page->palette ? u.page->palette : g_palettes.colors_256;
  if (!r.previous_valid) {
    std::memcpy(r.working_palette, palette, sizeof r.working_palette);
  } else if (std::memcmp(r.working_palette, palette, sizeof r.working_palette) != 0) {
    std::memcpy(r.working_palette, palette, sizeof r.working_palette);
    r.previous_valid = false;
  }
  u.phase = (g_canvases.update_count.load() >> 3) & 1;
  u.cursor_x = u.page->cursor_column.load() - 1;
  u.cursor_y = u.page->cursor_row.load() - 1;
  u.cursor_visible = u.page->cursor_visible.load() != 0;
  u.cursor_moved = u.cursor_x != r.cursor_x || u.cursor_y != r.cursor_y;
  u.phase_changed = u.phase != r.blink_phase;
  return u;
}

// Whether the picture differs from the last render: cells, cursor, or a
// new blink phase where something blinks (a blinking cell, a visible
// cursor, or a cursor still drawn in the last render).
bool page_changed(const page_update& u) {
  const screen_update_state& r = g_update_state;
  bool changed = !r.previous_valid || u.cursor_moved ||
                 std::memcmp(u.cells, r.kept_cells.data(), r.page_cells.size()) != 0;
  if (!changed && (u.phase_changed || u.phase != r.cursor_phase)) {
    changed = u.cursor_visible || r.cursor_drawn;
    for (uint32_t i = 0; i < u.cell_count && !changed && r.blink_mode; ++i)
      changed = (u.cells[2 * i + 1] & 0x80) != 0;
  }
  return changed;
}

// Checks that the render the kept copy describes is still there to build
// on; `changed` is set where a render lost to a hand-over race must be
// drawn anew. Returns the canvas to build on, or -1.
int find_base(const page_update& u, int index, bool& changed) {
  screen_update_state& r = g_update_state;
  const int base = newest_finished(index);
  if (r.previous_valid && base < 0) changed = true;
  if (r.previous_valid && base >= 0 &&
      (g_canvases.canvases[base].order.load() != r.previous_order ||
       g_canvases.canvases[base].width != u.width ||
       g_canvases.canvases[base].height != u.height)) {
    r.previous_valid = false;
    changed = true;
  }
  return base;
}

// Draws every cell that differs from the kept copy (and the cursor's old
// and new cells) into the canvas; returns the cells drawn as a rectangle in
// cells.
pixel_rect draw_changed_cells(const page_update& u, render_canvas& canvas) {
  screen_update_state& r = g_update_state;
  // The loop runs once a cell: it works on copies, as the page is read once.
  const font_metrics* metrics = u.metrics;
  const uint32_t columns = u.columns, rows = u.rows, width = u.width, phase = u.phase;
  const uint8_t* cells = u.cells;
  const int32_t cursor_x = u.cursor_x, cursor_y = u.cursor_y;
  const bool cursor_visible = u.cursor_visible, cursor_moved = u.cursor_moved;
  const bool phase_changed = u.phase_changed;
  pixel_rect dirty;
  dirty.x0 = columns;
  dirty.y0 = rows;
  const uint32_t start_line = u.page->cursor_start_line.load(),
                 end_line = u.page->cursor_end_line.load();
  const bool cursor_phase_changed = phase != r.cursor_phase;
  // A moved cursor's old cell is redrawn without it; a redrawn cursor cell
  // sets this again below.
  r.cursor_drawn = r.cursor_drawn && r.previous_valid && !cursor_moved;
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < columns; ++x) {
      const uint32_t i = y * columns + x;
      const uint8_t code = cells[2 * i], attr = cells[2 * i + 1];
      const bool is_cursor = int32_t(x) == cursor_x && int32_t(y) == cursor_y;
      const bool was_cursor = int32_t(x) == r.cursor_x && int32_t(y) == r.cursor_y;
      // A moved cursor redraws both its old and its new cell.
      if (r.previous_valid && code == r.kept_cells[2 * i] && attr == r.kept_cells[2 * i + 1] &&
          (!(attr & 0x80) || !phase_changed) &&
          (!is_cursor || (!cursor_phase_changed && !cursor_moved)) &&
          (!was_cursor || !cursor_moved))
        continue;
      r.kept_cells[2 * i] = code;
      r.kept_cells[2 * i + 1] = attr;
      const cell_job job{
          canvas.pixels + size_t(y) * metrics->cell_height * width + x * metrics->cell_width, width,
          metrics};
      draw_cell(job, code, attr, phase);
      ++r.cells_drawn;
      if (x < dirty.x0) dirty.x0 = x;
      if (x + 1 > dirty.x1) dirty.x1 = x + 1;
      if (y < dirty.y0) dirty.y0 = y;
      if (y + 1 > dirty.y1) dirty.y1 = y + 1;
      if (is_cursor) r.cursor_drawn = cursor_visible && phase;
      if (cursor_visible && phase && is_cursor) draw_cursor(job, attr, start_line, end_line);
    }
  if (dirty.x0 >= dirty.x1) dirty = pixel_rect{};
  return dirty;
}

// Notes what the render drawn shows and hands the canvas to the display.
void publish(const page_update& u, render_canvas& canvas, int64_t order,
             const pixel_rect& dirty_cells) {
  screen_update_state& r = g_update_state;
  const font_metrics* metrics = u.metrics;
  canvas.dirty =
      pixel_rect{dirty_cells.x0 * metrics->cell_width, dirty_cells.y0 * metrics->cell_height,
                 dirty_cells.x1 * metrics->cell_width, dirty_cells.y1 * metrics->cell_height};
  remember(order, canvas.dirty);
  r.blink_phase = r.cursor_phase = u.phase;
  r.cursor_x = u.cursor_x;
  r.cursor_y = u.cursor_y;
  r.previous_valid = true;
  r.previous_order = order;
  canvas.state.store(canvas_complete, std::memory_order_release);
  g_canvases.published_render.store(order);
  if (void (*hook)() = g_canvases.published_hook.load()) hook();
  g_canvases.fullscreen.change_pending.store(
      0);  // every completed render answers a full-screen change
}

// Takes a canvas, compares the page with the last render, draws the cells
// that changed and publishes the render (or gives the canvas back).
void render_page() {
  int index = take_canvas();
  if (index < 0) {
    alert_text("Software frame buffer: Failed to find available frame");
    return;
  }
  render_canvas& canvas = g_canvases.canvases[index];
  const int64_t held = canvas.order.load();  // the render the canvas's pixels show
  const uint32_t held_width = canvas.width, held_height = canvas.height;
  int64_t order = g_canvases.render_counter.fetch_add(1);
  canvas.order.store(order);

  screen_update_state& r = g_update_state;
  r.cells_drawn = 0;
  const page_update u = read_page();
  bool changed = page_changed(u);
  const int base = find_base(u, index, changed);
  if (!changed) {
    give_back(canvas, held);
    return;
  }
  if (!ensure_pixels(canvas, u.width, u.height)) {
    give_back(canvas, 0);  // its pixels are gone
    return;
  }
  if (r.previous_valid) {
    if (base < 0) {
      alert_text("Text Screen Update: Failed to locate previous frame's data for comparison");
      r.previous_valid = false;
    } else {
      copy_from_base(canvas, g_canvases.canvases[base],
                     held_width == u.width && held_height == u.height ? held : -1);
    }
  }
  canvas.base_order = r.previous_valid ? r.previous_order : 0;
  publish(u, canvas, order, draw_changed_cells(u, canvas));
}

}  // namespace
