// Presentation: the chosen render as a texture drawn into the window.
#pragma once
#include "runtime/display/render_slots.h"
#include "runtime/display/view_rect.h"

// The next draw sets up projection and viewport again (after a reshape).
void present_reset_mode();
// Draws the render into the back buffer: a new texture when new_texture is
// set or none exists, scaled into `view`, bars outside it when asked.
void present_draw(const render_slot& slot, bool new_texture, const view_rect& view, int window_w,
                  int window_h);
