// The three frame slots shared by the screen update (main-loop thread) and
// the display callback (display thread), the cell renderer and the frame
// selection. Slot states change by single atomic stores; each side makes
// only its own transitions.
#pragma once
#include <atomic>
#include <cstdint>

enum frame_state : uint32_t { frame_free = 1, frame_drawing = 2, frame_complete = 3, frame_shown = 4 };

struct frame_slot {
  std::atomic<uint32_t> state{frame_free};  // 1 free, 2 drawing, 3 complete, 4 shown
  std::atomic<int64_t> order{0};            // frame_counter when taken; larger is newer
  uint32_t* pixels = nullptr;               // width x height pixels 0xAARRGGBB
  uint32_t width = 0;                       // frame size in pixels
  uint32_t height = 0;
  uint32_t capacity = 0;                    // bytes allocated for pixels
};

struct frame_store {
  frame_slot slots[3];
  std::atomic<int64_t> frame_counter{1};
  std::atomic<int64_t> published_frame{0};  // order of the frame finished or discarded last
  std::atomic<uint32_t> display_lock{0};
};
extern frame_store g_frames;

// Start-up: every slot free with order 0 and no pixels.
void frame_slots_reset();
// Renders display_page into a slot when it changed (main-loop thread).
void screen_update();
// Frame selection for the display callback: the slot to draw, or -1.
// `changed` is set when the chosen slot is not the one shown before.
int frame_select(bool& changed);
