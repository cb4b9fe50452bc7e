// The screen update on the main-loop thread: renders display_page into a
// render slot, redrawing only the cells that changed since the last render.
//
//   - slot taking (compare-exchange from free or complete to drawing)
//   - change detection against the kept copy of the cells
//   - the cell renderer: glyph, colours, blinking
//   - the cursor shape
#include <cstdlib>
#include <cstring>

#include "platform/plat_time.h"
#include "runtime/control/message_box.h"
#include "runtime/control/startup.h"
#include "runtime/display/font_metrics.h"
#include "runtime/display/render_slots.h"
#include "runtime/screen/keyboard.h"
#include "runtime/display/glyph.h"
#include "runtime/display/palette.h"
#include "runtime/screen/text_page.h"

render_store g_renders;

namespace {
std::atomic<void (*)()> g_published_hook{nullptr};
}

void render_set_published_hook(void (*hook)()) { g_published_hook.store(hook); }
render_state g_render;

namespace {

constexpr int slot_count = 3;
constexpr int take_attempts = 4;

void render_page();

// Free beats complete; among complete slots the oldest; among free slots
// the highest-numbered. Returns -1 when every slot is drawing or shown.
int take_slot() {
  render_slot* slots = g_renders.slots;
  for (int attempt = 0; attempt < take_attempts; ++attempt) {
    int pick = -1;
    uint32_t pick_state = 0;
    int64_t counter = g_renders.render_counter.load();
    int64_t oldest = 0;
    for (int i = 0; i < slot_count; ++i) {
      if (slots[i].state.load(std::memory_order_acquire) != slot_complete) continue;
      int64_t order = slots[i].order.load();
      if (order < counter && (pick < 0 || order < oldest)) {
        pick = i;
        oldest = order;
        pick_state = slot_complete;
      }
    }
    for (int i = slot_count - 1; i >= 0; --i)
      if (slots[i].state.load(std::memory_order_acquire) == slot_free) {
        pick = i;
        pick_state = slot_free;
        break;
      }
    if (pick < 0) return -1;
    // The display side may choose a complete slot at this very moment; the
    // compare-exchange lets exactly one side have it.
    if (slots[pick].state.compare_exchange_strong(pick_state, slot_drawing, std::memory_order_acq_rel))
      return pick;
  }
  return -1;
}

// The newest slot in state 3 or 4 other than `self`, or -1.
int newest_finished(int self) {
  int found = -1;
  int64_t best = 0;
  for (int i = 0; i < slot_count; ++i) {
    if (i == self) continue;
    uint32_t state = g_renders.slots[i].state.load(std::memory_order_acquire);
    if (state != slot_complete && state != slot_shown) continue;
    int64_t order = g_renders.slots[i].order.load();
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
  if (g_renders.display_lock.load() == 1) {
    g_renders.display_lock.store(2);
    plat_yield();
  }
}

// An update that drew nothing frees its slot and publishes nothing: the
// display keeps the render it shows and has no reason to draw it again.
// The slot keeps the number of the render its pixels show (`held`).
void give_back(render_slot& slot, int64_t held) {
  slot.order.store(held);
  slot.state.store(slot_free, std::memory_order_release);
}

bool ensure_pixels(render_slot& slot, uint32_t width, uint32_t height) {
  uint64_t bytes = uint64_t(width) * height * 4;
  if (slot.capacity < bytes) {
    std::free(slot.pixels);
    slot.pixels = static_cast<uint32_t*>(std::malloc(bytes ? bytes : 4));
    slot.capacity = slot.pixels ? uint32_t(bytes) : 0;
    if (!slot.pixels) return false;
  }
  slot.width = width;
  slot.height = height;
  return true;
}

struct cell_job {
  uint32_t* pixels;  // top-left pixel of the cell
  uint32_t stride;   // pixels per render row
  const font_metrics* metrics;
};

void draw_cell(const cell_job& job, uint8_t code, uint8_t attr, uint32_t blink_phase) {
  uint32_t fg_index = attr & 15, bg_index;
  if (g_render.blink_mode) {
    bg_index = (attr >> 4) & 7;
    if ((attr & 0x80) && blink_phase) fg_index = bg_index;
  } else {
    bg_index = (attr >> 4) & 15;
  }
  uint32_t fg = g_render.working_palette[fg_index], bg = g_render.working_palette[bg_index];
  const font_metrics& m = *job.metrics;
  const uint8_t* glyph = m.glyph_height == 16 ? &g_glyphs.glyphs_8x16[code * 128u] : &g_glyphs.glyphs_8x8[code * 64u];
  glyph += 8 * m.first_row;
  uint32_t* row = job.pixels;
  for (uint32_t y = 0; y < m.cell_height; ++y, row += job.stride, glyph += 8)
    for (uint32_t x = 0; x < m.cell_width; ++x) row[x] = glyph[m.doubled ? x / 2 : x] ? fg : bg;
}

void draw_cursor(const cell_job& job, uint8_t attr, uint32_t start_line, uint32_t end_line) {
  const font_metrics& m = *job.metrics;
  cursor_span span = cursor_rows(start_line, end_line, m.cell_height);
  uint32_t color = g_render.working_palette[attr & 15];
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

void render_slots_reset() {
  // The tables the renderer draws with; loading them again changes nothing.
  palette_load();
  glyph_load();
  for (render_slot& slot : g_renders.slots) {
    std::free(slot.pixels);
    slot.pixels = nullptr;
    slot.width = slot.height = slot.capacity = 0;
    slot.order.store(0);
    slot.state.store(slot_free);
  }
  g_renders.render_counter.store(1);
  g_renders.published_render.store(0);
  g_renders.display_lock.store(0);
  g_render = render_state{};
}

void screen_update() {
  answer_display_lock();
  if (g_renders.display_lock.load() != 0) return;
  render_page();
  answer_display_lock();
}

namespace {

// Notes a render drawn and what it changed, forgetting the oldest.
void remember(int64_t order, const pixel_rect& dirty) {
  render_state& r = g_render;
  const uint32_t capacity = sizeof r.history / sizeof r.history[0];
  if (r.history_count == capacity) {
    for (uint32_t i = 1; i < capacity; ++i) r.history[i - 1] = r.history[i];
    --r.history_count;
  }
  r.history[r.history_count++] = drawn_render{order, dirty};
}

// Brings `slot`, whose pixels show render `held` (-1: unknown), to the
// picture of `base`: only the pixels that the renders drawn since `held`
// changed, when they are all remembered; every pixel otherwise.
void copy_from_base(render_slot& slot, const render_slot& base, int64_t held) {
  const render_state& r = g_render;
  const uint32_t count = r.history_count;
  uint32_t first = count;  // the first render drawn after `held`
  for (uint32_t i = 0; i < count && held >= 0; ++i)
    if (r.history[i].order == held) first = i + 1;
  if (first >= count || r.history[count - 1].order != base.order.load()) {
    std::memcpy(slot.pixels, base.pixels, size_t(slot.width) * slot.height * 4);
    return;
  }
  pixel_rect area{slot.width, slot.height, 0, 0};
  for (uint32_t i = first; i < count; ++i) {
    const pixel_rect& d = r.history[i].dirty;
    if (d.x0 >= d.x1) continue;
    if (d.x0 < area.x0) area.x0 = d.x0;
    if (d.y0 < area.y0) area.y0 = d.y0;
    if (d.x1 > area.x1) area.x1 = d.x1;
    if (d.y1 > area.y1) area.y1 = d.y1;
  }
  for (uint32_t y = area.y0; y < area.y1; ++y)
    std::memcpy(slot.pixels + size_t(y) * slot.width + area.x0,
                base.pixels + size_t(y) * slot.width + area.x0, size_t(area.x1 - area.x0) * 4);
}

// Takes a slot, compares the page with the last render, draws the cells
// that changed and publishes the render (or gives the slot back).
void render_page() {
  int index = take_slot();
  if (index < 0) {
    alert_text("Software frame buffer: Failed to find available frame");
    return;
  }
  render_slot& slot = g_renders.slots[index];
  const int64_t held = slot.order.load();  // the render the slot's pixels show
  const uint32_t held_width = slot.width, held_height = slot.height;
  int64_t order = g_renders.render_counter.fetch_add(1);
  slot.order.store(order);

  const text_page* page = display_page;
  const font_metrics* metrics = font_metrics_find(page->font);
  if (!metrics) metrics = font_metrics_find(16);
  const uint32_t columns = page->columns, rows = page->rows;
  const uint32_t width = columns * metrics->cell_width, height = rows * metrics->cell_height;
  const uint32_t cell_count = columns * rows;
  render_state& r = g_render;
  r.cells_drawn = 0;

  // Change detection.
  if (r.kept_cells.size() != 2 * size_t(cell_count)) {
    r.kept_cells.assign(2 * size_t(cell_count), 0);
    r.previous_valid = false;
  }
  r.page_cells.resize(2 * size_t(cell_count));
  const uint8_t* cells = r.page_cells.data();
  page_cells_read(page, r.page_cells.data(), cell_count);
  const uint32_t* palette = page->palette ? page->palette : g_palettes.colors_256;
  if (!r.previous_valid) {
    std::memcpy(r.working_palette, palette, sizeof r.working_palette);
  } else if (std::memcmp(r.working_palette, palette, sizeof r.working_palette) != 0) {
    std::memcpy(r.working_palette, palette, sizeof r.working_palette);
    r.previous_valid = false;
  }
  const uint32_t phase = (g_startup.screen_update_counter.load() >> 3) & 1;
  const int32_t cursor_x = page->cursor_column.load() - 1, cursor_y = page->cursor_row.load() - 1;
  const bool cursor_visible = page->cursor_visible.load() != 0;
  const bool cursor_moved = cursor_x != r.cursor_x || cursor_y != r.cursor_y;
  const bool phase_changed = phase != r.blink_phase;
  bool changed = !r.previous_valid || cursor_moved ||
                 std::memcmp(cells, r.kept_cells.data(), r.page_cells.size()) != 0;
  // A new phase changes the picture only where something blinks: a blinking
  // cell, a visible cursor, or a cursor still drawn in the last render.
  if (!changed && (phase_changed || phase != r.cursor_phase)) {
    changed = cursor_visible || r.cursor_drawn;
    for (uint32_t i = 0; i < cell_count && !changed && g_render.blink_mode; ++i)
      changed = (cells[2 * i + 1] & 0x80) != 0;
  }

  // The render the kept copy describes must still be there to build on; a
  // render lost to a hand-over race is drawn anew.
  int base = newest_finished(index);
  if (r.previous_valid && base < 0) changed = true;
  if (r.previous_valid && base >= 0 &&
      (g_renders.slots[base].order.load() != r.previous_order || g_renders.slots[base].width != width ||
       g_renders.slots[base].height != height)) {
    r.previous_valid = false;
    changed = true;
  }
  if (!changed) {
    give_back(slot, held);
    return;
  }

  if (!ensure_pixels(slot, width, height)) {
    give_back(slot, 0);  // its pixels are gone
    return;
  }
  if (r.previous_valid) {
    if (base < 0) {
      alert_text("Text Screen Update: Failed to locate previous frame's data for comparison");
      r.previous_valid = false;
    } else {
      copy_from_base(slot, g_renders.slots[base], held_width == width && held_height == height ? held : -1);
    }
  }
  slot.base_order = r.previous_valid ? r.previous_order : 0;
  pixel_rect dirty;
  dirty.x0 = columns;  // in cells until the end
  dirty.y0 = rows;

  const uint32_t start_line = page->cursor_start_line.load(), end_line = page->cursor_end_line.load();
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
          (!(attr & 0x80) || !phase_changed) && (!is_cursor || (!cursor_phase_changed && !cursor_moved)) &&
          (!was_cursor || !cursor_moved))
        continue;
      r.kept_cells[2 * i] = code;
      r.kept_cells[2 * i + 1] = attr;
      const cell_job job{slot.pixels + size_t(y) * metrics->cell_height * width + x * metrics->cell_width, width,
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
  slot.dirty = pixel_rect{dirty.x0 * metrics->cell_width, dirty.y0 * metrics->cell_height,
                          dirty.x1 * metrics->cell_width, dirty.y1 * metrics->cell_height};

  remember(order, slot.dirty);

  r.blink_phase = r.cursor_phase = phase;
  r.cursor_x = cursor_x;
  r.cursor_y = cursor_y;
  r.previous_valid = true;
  r.previous_order = order;
  slot.state.store(slot_complete, std::memory_order_release);
  g_renders.published_render.store(order);
  if (void (*hook)() = g_published_hook.load()) hook();
  fullscreen_change_pending.store(0);  // every completed render answers a full-screen change
}

}  // namespace
