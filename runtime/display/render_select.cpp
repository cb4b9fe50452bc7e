// Render selection on the display thread: the newest complete render becomes
// the shown one, and the renders older than it are given back.
#include "runtime/display/render_slots.h"

namespace {

constexpr int slot_count = 3;
constexpr int choose_attempts = 4;

}  // namespace

int render_select(bool& changed) {
  changed = false;
  render_slot* slots = g_renders.slots;
  int shown = -1;
  for (int i = 0; i < slot_count; ++i)
    if (slots[i].state.load(std::memory_order_acquire) == slot_shown) shown = i;
  int64_t newest = shown >= 0 ? slots[shown].order.load() : 0;

  int chosen = -1;
  for (int attempt = 0; attempt < choose_attempts && chosen < 0; ++attempt) {
    int candidate = -1;
    int64_t best = newest;
    for (int i = 0; i < slot_count; ++i) {
      if (slots[i].state.load(std::memory_order_acquire) != slot_complete) continue;
      int64_t order = slots[i].order.load();
      if (order > best) {
        best = order;
        candidate = i;
      }
    }
    if (candidate < 0) break;
    // The screen update may take this slot back to draw in it; only one
    // side can win the change away from complete.
    uint32_t expected = slot_complete;
    if (slots[candidate].state.compare_exchange_strong(expected, slot_shown, std::memory_order_acq_rel))
      chosen = candidate;
  }
  if (chosen < 0) return shown;

  int64_t chosen_order = slots[chosen].order.load();
  for (int i = 0; i < slot_count; ++i) {
    if (i == chosen) continue;
    uint32_t state = slots[i].state.load(std::memory_order_acquire);
    if (state != slot_shown && state != slot_complete) continue;
    if (slots[i].order.load() >= chosen_order) continue;
    if (state == slot_shown) {
      slots[i].state.store(slot_free, std::memory_order_release);  // ours alone
    } else {
      uint32_t expected = slot_complete;
      slots[i].state.compare_exchange_strong(expected, slot_free, std::memory_order_acq_rel);
    }
  }
  changed = true;
  return chosen;
}
