// The window's full-screen state and the Alt+Enter step through its modes.
#include "runtime/display/canvas.h"

void fullscreen_reset() {
  fullscreen_state& f = g_canvases.fullscreen;
  f.request.store(-1);
  f.mode.store(0);
  f.smooth.store(0);
  f.change_pending.store(0);
}

void fullscreen_advance() {
  fullscreen_state& f = g_canvases.fullscreen;
  int32_t mode = f.request.load();
  // A request the window has not yet applied counts as the current mode, so repeated presses keep
  // stepping from it.
  if (mode == -1) mode = f.mode.load();
  const bool smooth = f.smooth.load() != 0;
  int position = 0;
  if (mode == 1) position = smooth ? 2 : 1;
  if (mode == 2) position = smooth ? 4 : 3;
  // Mode 2 smooth is position 4; (4 + 1) % 5 = 0 gives windowed and unsmoothed.
  position = (position + 1) % 5;
  static constexpr int32_t modes[5] = {0, 1, 1, 2, 2};
  static constexpr int32_t smoothing[5] = {0, 0, 1, 0, 1};
  const int32_t new_mode = modes[position];
  f.smooth.store(smoothing[position]);
  // From mode 1 unsmoothed (position 1), the next position 2 stays in mode 1, so only smoothing
  // changes and no request is stored.
  if (new_mode != f.mode.load()) f.request.store(new_mode);
  f.change_pending.store(1);
}
