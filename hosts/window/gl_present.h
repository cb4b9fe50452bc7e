// Presentation: the chosen render as a texture drawn into the window.
#pragma once
#include "runtime/run/host_api.h"

// The next draw sets up projection and viewport again (after a reshape).
void present_reset_mode();
// Draws the render into the back buffer, scaled into `view`, bars outside it
// when asked; the texture is brought up to date first.
void present_draw(const render_canvas& canvas, const view_rect& view, int window_w, int window_h);
// Shows a render on the front buffer where it differs from the one before,
// which must be the render the window shows whole: drawn into the back
// buffer within the changed rectangle and copied from there to the front.
// False, with nothing done, when that cannot be (the texture holds another
// render, or the driver cannot copy part of a buffer): draw the whole
// render then.
bool present_changes(const render_canvas& canvas, const view_rect& view, int window_w,
                     int window_h);
