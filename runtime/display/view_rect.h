// Where a render goes in the window, and the power-of-two fall-back of the
// render upload: pure functions for the presentation.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/display/canvas.h"

struct view_rect {
  int x, y;           // top-left pixel of the render in the window (y down)
  int width, height;  // size of the render on screen
  bool smooth;        // linear filtering instead of nearest texel
  bool bars;          // keep-aspect letterbox: paint the rest of the window black
};

// fullscreen_mode: 0 windowed, 1 stretched, 2 stretched keeping the aspect
// ratio; fullscreen_smooth non-zero asks for smoothing when stretched.
// A window the same size as the render shows it 1:1; a larger window, not
// stretched, shows it at the largest whole factor that fits, top left. A
// window or render without area gives the whole window, unscaled, without
// bars.
view_rect view_rect_compute(int window_w, int window_h, int render_w, int render_h,
                            int fullscreen_mode, int fullscreen_smooth);

// A rectangle of window pixels in GL's terms: x from the left, y from the
// bottom; none when width is 0.
struct window_box {
  int x = 0, y = 0;
  int width = 0, height = 0;
};
// The window pixels that show render pixels `rect` of a render_w x render_h
// render placed in `view`, with one pixel more on every side for the reach
// of a smoothing filter, cut to the window.
window_box view_window_box(const pixel_rect& rect, int render_w, int render_h,
                           const view_rect& view, int window_w, int window_h);

// Texture coordinates of a render_w x render_h render inside a texture of
// texture_w x texture_h texels (the padded size after the fall-back).
struct view_tex_coords {
  float u0, v0;  // top-left
  float u1, v1;  // bottom-right
};
view_tex_coords view_tex_coords_compute(int render_w, int render_h, int texture_w, int texture_h);

// A render padded to the next powers of two in width and height: the column
// right of the image repeats its last column, the row below repeats its
// last row (new column included); texels beyond those are black.
struct padded_frame {
  std::vector<uint32_t> pixels;  // width x height, rows top to bottom
  uint32_t width = 0;
  uint32_t height = 0;
};
padded_frame view_pad_pow2(const uint32_t* pixels, uint32_t width, uint32_t height);
