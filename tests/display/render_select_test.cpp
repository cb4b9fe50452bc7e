// Canvases: which canvas each side takes, and the hand-over between the
// screen update and the display side on two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/display/display_fixture.h"

namespace {

using render_select_test = display_fixture;

// Writing state and order directly builds any slot pattern without going through screen_update.
void set_canvas(int i, uint32_t state, int64_t order) {
  g_canvases.canvases[i].state.store(state);
  g_canvases.canvases[i].order.store(order);
}

TEST_F(render_select_test, the_newest_complete_frame_is_shown_and_older_ones_freed) {
  bool changed = true;
  // `changed` goes in as true and comes out false, so render_select overwrites the flag rather
  // than only setting it.
  EXPECT_EQ(render_select(changed), -1);  // nothing drawn yet
  EXPECT_FALSE(changed);

  set_cell(0, 'A', 7);
  screen_update();
  set_cell(0, 'B', 7);
  screen_update();
  // This is read before render_select, because selecting moves the chosen slot out of the complete
  // state.
  int newer = newest_complete();
  int chosen = render_select(changed);
  EXPECT_EQ(chosen, newer);
  EXPECT_TRUE(changed);
  // Exactly one slot ends up shown. The older complete render ('A') is freed along with the unused
  // slot.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(g_canvases.canvases[i].state.load(), i == chosen ? canvas_shown : canvas_free) << i;

  EXPECT_EQ(render_select(changed), chosen);  // nothing newer: keep showing it
  EXPECT_FALSE(changed);

  set_cell(0, 'C', 7);
  screen_update();
  int next = render_select(changed);
  EXPECT_NE(next, chosen);
  EXPECT_TRUE(changed);
  // Once a newer render takes over, the slot shown before is handed back as free.
  EXPECT_EQ(g_canvases.canvases[chosen].state.load(), canvas_free);
}

TEST_F(render_select_test, a_complete_frame_older_than_the_shown_one_is_not_chosen) {
  // A complete render with order 4 is older than the shown render with order 5, so it stays
  // complete and the shown slot is kept.
  set_canvas(0, canvas_complete, 4);
  set_canvas(1, canvas_shown, 5);
  bool changed = true;
  EXPECT_EQ(render_select(changed), 1);
  EXPECT_FALSE(changed);
  EXPECT_EQ(g_canvases.canvases[0].state.load(), canvas_complete);
}

// Worked through the cases: all free lands in slot 2. With no free slot, the complete slot with
// the lowest order is reused; in {4, shown 5, 6} that is slot 0, and in {shown 5, 7, 6} it is slot
// 2. With neither a free nor a complete slot, nothing lands and an alert is raised.
TEST_F(render_select_test, the_update_prefers_a_free_slot_then_the_oldest_complete_one) {
  struct take_case {
    uint32_t states[3];
    int64_t orders[3];
    int want;  // canvas the new render lands in; -1: none
  };
  const take_case cases[] = {
      {{canvas_free, canvas_free, canvas_free}, {0, 0, 0}, 2},
      {{canvas_free, canvas_complete, canvas_shown}, {0, 2, 3}, 0},
      {{canvas_complete, canvas_shown, canvas_complete}, {4, 5, 6}, 0},
      {{canvas_shown, canvas_complete, canvas_complete}, {5, 7, 6}, 2},
      {{canvas_shown, canvas_drawing, canvas_shown}, {5, 7, 6}, -1},
  };
  for (const take_case& c : cases) {
    canvases_reset();
    // Clearing the dialogs means each case counts only its own alert.
    g_dialogs.boxes.clear();
    for (int i = 0; i < 3; ++i) set_canvas(i, c.states[i], c.orders[i]);
    // The new render is found by order 10, a value that none of the preset orders (at most 7)
    // reach.
    g_canvases.render_counter.store(10);
    screen_update();
    int landed = -1;
    for (int i = 0; i < 3; ++i)
      if (g_canvases.canvases[i].order.load() == 10) landed = i;
    EXPECT_EQ(landed, c.want) << "case with free/complete pattern " << c.states[0] << c.states[1]
                              << c.states[2];
    if (c.want >= 0) {
      EXPECT_EQ(g_canvases.canvases[c.want].state.load(), canvas_complete);
      EXPECT_TRUE(g_dialogs.boxes.empty());
    } else {
      ASSERT_EQ(g_dialogs.boxes.size(), 1u);
      EXPECT_EQ(g_dialogs.boxes[0].text, "Software frame buffer: Failed to find available frame");
    }
  }
}

// The screen update redraws every cell in one colour per render while the
// display side keeps choosing renders: a render it shows must be complete
// (one colour throughout) and renders must only get newer.
TEST_F(render_select_test, hand_over_never_shows_a_half_drawn_frame) {
  constexpr int frames = 300;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, went_back{0}, shown{0};
  // This thread plays the display side, selecting renders while the main thread keeps updating.
  std::thread display([&] {
    int64_t last_order = 0;
    while (!done.load()) {
      bool changed = false;
      int i = render_select(changed);
      // A render is inspected only when it was newly selected.
      if (i >= 0 && changed) {
        const render_canvas& canvas = g_canvases.canvases[i];
        const uint32_t* p = canvas.pixels;
        const uint32_t count = canvas.width * canvas.height;
        // Code 219 is a solid foreground, so a finished render is a single colour. Every 61st
        // pixel plus the last one is compared with the first; any difference counts as a torn
        // frame.
        for (uint32_t k = 0; k < count; k += 61)
          if (p[k] != p[0]) {
            torn.fetch_add(1);
            break;
          }
        if (p[count - 1] != p[0]) torn.fetch_add(1);
        int64_t order = canvas.order.load();
        if (order < last_order) went_back.fetch_add(1);
        last_order = order;
        shown.fetch_add(1);
      }
      std::this_thread::yield();
    }
  });
  for (int n = 0; n < frames; ++n) {
    // The foreground cycles 1..15 and never repeats between consecutive frames: n=14 gives 15 and
    // n=15 gives 1.
    const uint8_t attr = uint8_t(1 + n % 15);
    for (uint32_t i = 0; i < 2000; ++i) set_cell(i, 219, attr);
    screen_update();
  }
  // Done is set only after the last update, and join comes before the checks so the counters are
  // final.
  done.store(true);
  display.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(went_back.load(), 0);
  EXPECT_GT(shown.load(), 0);
  EXPECT_TRUE(g_dialogs.boxes.empty());
}

}  // namespace
