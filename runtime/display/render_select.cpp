// Render selection on the display thread: the newest complete render becomes
// the shown one, and the renders older than it are given back.
#include "runtime/display/canvas.h"

namespace {

constexpr int canvas_count = 3;
constexpr int choose_attempts = 4;

}  // namespace

int render_select(bool& changed) {
  changed = false;
  render_canvas* canvases = g_canvases.canvases;
  int shown = -1;
  for (int i = 0; i < canvas_count; ++i)
    if (canvases[i].state.load(std::memory_order_acquire) == canvas_shown) shown = i;
  int64_t newest = shown >= 0 ? canvases[shown].order.load() : 0;

  int chosen = -1;
  for (int attempt = 0; attempt < choose_attempts && chosen < 0; ++attempt) {
    int candidate = -1;
    int64_t best = newest;
    for (int i = 0; i < canvas_count; ++i) {
      if (canvases[i].state.load(std::memory_order_acquire) != canvas_complete) continue;
      int64_t order = canvases[i].order.load();
      if (order > best) {
        best = order;
        candidate = i;
      }
    }
    if (candidate < 0) break;
    // The screen update may take this canvas back to draw in it; only one
    // side can win the change away from complete.
    uint32_t expected = canvas_complete;
    if (canvases[candidate].state.compare_exchange_strong(expected, canvas_shown,
                                                          std::memory_order_acq_rel))
      chosen = candidate;
  }
  if (chosen < 0) return shown;

  int64_t chosen_order = canvases[chosen].order.load();
  for (int i = 0; i < canvas_count; ++i) {
    if (i == chosen) continue;
    uint32_t state = canvases[i].state.load(std::memory_order_acquire);
    if (state != canvas_shown && state != canvas_complete) continue;
    if (canvases[i].order.load() >= chosen_order) continue;
    if (state == canvas_shown) {
      canvases[i].state.store(canvas_free, std::memory_order_release);  // ours alone
    } else {
      uint32_t expected = canvas_complete;
      canvases[i].state.compare_exchange_strong(expected, canvas_free, std::memory_order_acq_rel);
    }
  }
  changed = true;
  return chosen;
}
