// The screen update: render size, cell colours, blinking, the cursor, change
// detection and the redraw of changed cells only.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/display/display_fixture.h"

namespace {

using screen_update_test = display_fixture;

TEST_F(screen_update_test, an_80_by_25_page_in_font_16_gives_a_640_by_400_frame) {
  set_cell(0, 219, 0x1E);
  set_cell(1, 0, 0x1E);
  set_cell(2, 32, 0x1E);
  screen_update();
  int s = newest_complete();
  ASSERT_GE(s, 0);
  EXPECT_EQ(g_canvases.canvases[s].width, 640u);
  EXPECT_EQ(g_canvases.canvases[s].height, 400u);
  EXPECT_EQ(g_canvases.published_render.load(), g_canvases.canvases[s].order.load());
  EXPECT_EQ(cell_pixels_not(s, 0, 0, yellow), 0);  // 219: solid foreground
  EXPECT_EQ(cell_pixels_not(s, 1, 0, blue), 0);    // 0 and 32: solid background
  EXPECT_EQ(cell_pixels_not(s, 2, 0, blue), 0);
  EXPECT_EQ(cell_pixels_not(s, 79, 24, black), 0);
  EXPECT_EQ(g_update_state.cells_drawn, 2000u);
}

TEST_F(screen_update_test, blink_attribute_hides_the_character_in_phase_1) {
  set_cell(0, 219, 0x87);
  set_cell(1, 219, 0x1F);
  set_cell(2, 'A', 0x87);
  screen_update();
  int s = newest_complete();
  EXPECT_EQ(cell_pixels_not(s, 0, 0, light_grey), 0);
  EXPECT_EQ(cell_pixels_not(s, 1, 0, white), 0);
  EXPECT_GT(cell_pixels_not(s, 2, 0, black), 0);

  set_phase(1);
  screen_update();
  s = newest_complete();
  EXPECT_EQ(cell_pixels_not(s, 0, 0, black), 0);  // invisible
  EXPECT_EQ(cell_pixels_not(s, 1, 0, white), 0);  // 0x1F never blinks
  EXPECT_EQ(cell_pixels_not(s, 2, 0, black), 0);
  EXPECT_EQ(g_update_state.cells_drawn, 2u);  // only the blinking cells

  // Blink mode off: bit 7 is background intensity, nothing disappears.
  g_update_state.blink_mode = false;
  g_update_state.previous_valid = false;
  screen_update();
  s = newest_complete();
  EXPECT_EQ(cell_pixels_not(s, 0, 0, light_grey), 0);
  EXPECT_EQ(pixel(s, 16, 0), dark_grey);  // 'A' cell, top-left pixel is background 8
}

TEST_F(screen_update_test, input_cursor_is_one_line_at_pixel_row_14_while_phase_is_1) {
  display_page->cursor_column = 3;
  display_page->cursor_row = 2;
  display_page->cursor_visible = 1;
  set_phase(1);
  screen_update();
  int s = newest_complete();
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 8; ++x)
      ASSERT_EQ(pixel(s, 16 + x, 16 + y), y == 14 ? light_grey : black) << x << "," << y;

  set_phase(0);  // the other half of the blink
  screen_update();
  s = newest_complete();
  EXPECT_EQ(cell_pixels_not(s, 2, 1, black), 0);
  EXPECT_EQ(g_update_state.cells_drawn, 1u);

  set_phase(1);
  display_page->cursor_visible = 0;  // hidden after INPUT
  screen_update();
  s = newest_complete();
  EXPECT_EQ(cell_pixels_not(s, 2, 1, black), 0);
}

TEST_F(screen_update_test, cursor_shape_from_start_and_end_lines) {
  struct shape_case {
    uint32_t start, end, height;
    int32_t first, last;  // first > last: no cursor
  };
  const shape_case cases[] = {
      {0, 0, 16, 0, 0},   {5, 0, 16, 1, 0},   {6, 2, 16, 2, 15}, {20, 18, 16, 1, 0},
      {2, 2, 16, 2, 2},   {4, 4, 16, 14, 14}, {4, 4, 8, 7, 7},   {6, 7, 16, 13, 14},
      {6, 8, 16, 12, 14}, {6, 7, 14, 12, 13}, {3, 9, 16, 8, 15}, {3, 9, 14, 7, 13},
      {0, 3, 16, 0, 3},   {1, 7, 16, 1, 15},  {2, 3, 16, 2, 3},  {2, 4, 16, 12, 14},
      {2, 5, 8, 2, 7},    {1, 2, 8, 1, 2},    {0, 31, 8, 0, 7},
  };
  for (const shape_case& c : cases) {
    cursor_span span = cursor_rows(c.start, c.end, c.height);
    if (c.first > c.last) {
      EXPECT_GT(span.first, span.last) << c.start << "-" << c.end << " in " << c.height;
    } else {
      EXPECT_EQ(span.first, c.first) << c.start << "-" << c.end << " in " << c.height;
      EXPECT_EQ(span.last, c.last) << c.start << "-" << c.end << " in " << c.height;
    }
  }
}

TEST_F(screen_update_test, an_unchanged_page_gives_its_slot_back_at_once) {
  screen_update();
  int first = newest_complete();
  int64_t first_order = g_canvases.canvases[first].order.load();
  screen_update();
  EXPECT_EQ(newest_complete(), first);
  int busy = 0;
  for (const render_canvas& canvas : g_canvases.canvases)
    busy += canvas.state.load() != canvas_free;
  EXPECT_EQ(busy, 1);
  EXPECT_EQ(g_update_state.cells_drawn, 0u);
  // Nothing is published: the display has no reason to draw again.
  EXPECT_EQ(g_canvases.published_render.load(), first_order);
}

// The blink phase flips every eight updates; it makes a new render only
// when something on the page shows it.
TEST_F(screen_update_test, a_new_blink_phase_renders_only_what_blinks) {
  struct step {
    const char* what;
    void (*change)();
    bool want_render;
  };
  const step steps[] = {
      {"first render", [] {}, true},
      {"phase 1, nothing blinks", [] { set_phase(1); }, false},
      {"phase 0, nothing blinks", [] { set_phase(0); }, false},
      {"a visible cursor", [] { display_page->cursor_visible = 1; }, false},  // phase 0: not drawn
      {"phase 1 shows the cursor", [] { set_phase(1); }, true},
      {"hidden in phase 1", [] { display_page->cursor_visible = 0; }, false},
      {"phase 0 takes the drawn cursor away", [] { set_phase(0); }, true},
      {"phase 1, cursor gone", [] { set_phase(1); }, false},
      {"a blinking cell", [] { set_cell(40, 'B', 0x8F); }, true},
      {"phase 0 shows it", [] { set_phase(0); }, true},
      {"phase 1 hides it", [] { set_phase(1); }, true},
  };
  for (const step& st : steps) {
    const int64_t before = g_canvases.published_render.load();
    st.change();
    screen_update();
    EXPECT_EQ(g_canvases.published_render.load() != before, st.want_render) << st.what;
  }
  const int s = newest_complete();
  EXPECT_EQ(cell_pixels_not(s, 0, 0, black), 0);   // no cursor left behind in the home cell
  EXPECT_EQ(cell_pixels_not(s, 40, 0, black), 0);  // phase 1: the blinking cell is hidden
}

TEST_F(screen_update_test, only_changed_cells_are_redrawn_and_the_result_equals_a_full_redraw) {
  for (uint32_t i = 0; i < 2000; ++i) set_cell(i, uint8_t('a' + i % 26), uint8_t(i % 128));
  display_page->cursor_visible = 1;
  set_phase(1);
  screen_update();
  EXPECT_EQ(g_update_state.cells_drawn, 2000u);

  struct step {
    const char* what;
    void (*change)();
    uint32_t want_drawn;
  };
  const step steps[] = {
      {"three cells",
       [] {
         set_cell(5, 'X', 0x1F);
         set_cell(900, 219, 0x04);
         set_cell(1999, '!', 0x70);
       },
       3},
      {"an attribute only", [] { set_cell(6, 'g', 0x2E); }, 1},
      {"the cursor moves", [] { display_page->cursor_column = 10; }, 2},
      {"a cell rewritten unchanged", [] { set_cell(5, 'X', 0x1F); }, 0},
  };
  for (const step& st : steps) {
    st.change();
    screen_update();
    EXPECT_EQ(g_update_state.cells_drawn, st.want_drawn) << st.what;
  }
  int s = newest_complete();
  std::vector<uint32_t> incremental(g_canvases.canvases[s].pixels,
                                    g_canvases.canvases[s].pixels + 640 * 400);

  canvases_reset();
  screen_update();
  s = newest_complete();
  std::vector<uint32_t> full(g_canvases.canvases[s].pixels,
                             g_canvases.canvases[s].pixels + 640 * 400);
  EXPECT_TRUE(incremental == full);
}

// Each render is built on a copy of the one before it, brought up to date
// only where renders since the canvas's own picture changed it; and it names
// the rectangle where it differs from that one, which the window uploads
// and shows alone. Over a long run of random changes, with the display
// taking renders now and then, every render must equal a full redraw of its
// page (the cursor shows or hides from the next blink phase on), and every pixel that differs from
// its base must lie in its rectangle.
TEST_F(screen_update_test, every_render_equals_a_full_redraw_and_names_what_it_changed) {
  struct page_state {
    std::vector<uint8_t> cells;
    int16_t column, row;
    uint8_t visible;
    uint32_t phase;
  };
  struct drawn {
    int64_t order, base_order;
    pixel_rect dirty;
    std::vector<uint32_t> pixels;
    page_state page;
  };
  std::vector<drawn> renders;
  std::mt19937 random(20261213);
  auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
  uint32_t phase = 0;
  for (int step = 0; step < 300; ++step) {
    switch (pick(6)) {
      case 0:
      case 1:
        for (uint32_t n = 1 + pick(3); n > 0; --n)
          set_cell(pick(2000), uint8_t(pick(256)), uint8_t(pick(256)));
        break;
      case 2:
        display_page->cursor_column = int16_t(1 + pick(80));
        display_page->cursor_row = int16_t(1 + pick(25));
        break;
      case 3:  // shown or hidden from the next blink phase on
        display_page->cursor_visible = uint8_t(pick(2));
        set_phase(phase ^= 1);
        break;
      case 4:
        set_phase(phase ^= 1);
        break;
      default: {  // the display shows the newest render
        bool changed = false;
        render_select(changed);
      }
    }
    const int64_t before = g_canvases.published_render.load();
    screen_update();
    if (g_canvases.published_render.load() == before) continue;
    const render_canvas& canvas = g_canvases.canvases[newest_complete()];
    drawn d{canvas.order.load(),
            canvas.base_order,
            canvas.dirty,
            std::vector<uint32_t>(canvas.pixels, canvas.pixels + 640 * 400),
            {}};
    d.page.cells.resize(4000);
    page_cells_read(display_page, d.page.cells.data(), 2000);
    d.page.column = display_page->cursor_column.load();
    d.page.row = display_page->cursor_row.load();
    d.page.visible = display_page->cursor_visible.load();
    d.page.phase = phase;
    renders.push_back(std::move(d));
  }
  ASSERT_GT(renders.size(), 100u);

  for (size_t k = 0; k < renders.size(); ++k) {
    const drawn& d = renders[k];
    if (d.base_order != 0) {
      ASSERT_GT(k, 0u);
      ASSERT_EQ(d.base_order, renders[k - 1].order) << "render " << k;
      const std::vector<uint32_t>& base = renders[k - 1].pixels;
      for (uint32_t y = 0; y < 400; ++y)
        for (uint32_t x = 0; x < 640; ++x) {
          const bool inside =
              x >= d.dirty.x0 && x < d.dirty.x1 && y >= d.dirty.y0 && y < d.dirty.y1;
          ASSERT_TRUE(inside || d.pixels[y * 640 + x] == base[y * 640 + x])
              << "render " << k << " changed " << x << "," << y << " outside its rectangle";
        }
    }
    // The same page drawn whole from nothing.
    canvases_reset();
    for (uint32_t i = 0; i < 2000; ++i) set_cell(i, d.page.cells[2 * i], d.page.cells[2 * i + 1]);
    display_page->cursor_column = d.page.column;
    display_page->cursor_row = d.page.row;
    display_page->cursor_visible = d.page.visible;
    set_phase(d.page.phase);
    screen_update();
    const render_canvas& full = g_canvases.canvases[newest_complete()];
    const auto differ = std::mismatch(d.pixels.begin(), d.pixels.end(), full.pixels);
    ASSERT_TRUE(differ.first == d.pixels.end())
        << "render " << k << " differs from a full redraw at pixel "
        << (differ.first - d.pixels.begin()) % 640 << ","
        << (differ.first - d.pixels.begin()) / 640;
  }
}

TEST_F(screen_update_test, a_changed_colour_table_redraws_everything) {
  screen_update();
  display_page->palette[0] = 0xFF102030;
  screen_update();
  EXPECT_EQ(g_update_state.cells_drawn, 2000u);
  EXPECT_EQ(pixel(newest_complete(), 0, 0), 0xFF102030u);
}

TEST_F(screen_update_test, a_frame_lost_from_the_slots_is_drawn_anew) {
  set_cell(0, 'A', 7);
  screen_update();
  int older = newest_complete();
  set_cell(0, 'B', 7);
  screen_update();
  int newer = newest_complete();
  ASSERT_NE(older, newer);
  // The newest render disappears (as a hand-over race could make it): the
  // older one must not be used as the base for the next render.
  g_canvases.canvases[newer].state.store(canvas_free);
  screen_update();
  EXPECT_EQ(g_update_state.cells_drawn, 2000u);
  EXPECT_TRUE(g_dialogs.boxes.empty());

  // With no finished render left at all, the alert is shown and the render
  // is drawn in full.
  for (render_canvas& canvas : g_canvases.canvases) canvas.state.store(canvas_free);
  screen_update();
  ASSERT_EQ(g_dialogs.boxes.size(), 1u);
  EXPECT_EQ(g_dialogs.boxes[0].caption, "Alert");
  EXPECT_EQ(g_dialogs.boxes[0].text,
            "Text Screen Update: Failed to locate previous frame's data for comparison");
  EXPECT_EQ(g_update_state.cells_drawn, 2000u);
}

TEST_F(screen_update_test, display_lock_keeps_the_update_away_from_the_page) {
  g_canvases.display_lock.store(1);
  set_cell(0, 'A', 7);
  screen_update();
  EXPECT_EQ(g_canvases.display_lock.load(), 2u);
  EXPECT_EQ(newest_complete(), -1);
  EXPECT_EQ(g_canvases.render_counter.load(), 1);
  g_canvases.display_lock.store(0);
  screen_update();
  EXPECT_GE(newest_complete(), 0);
}

}  // namespace
