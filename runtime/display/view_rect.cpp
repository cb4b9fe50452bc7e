/*
 * Works out where and how a render is shown in a window: view_rect_compute places and sizes it
 * (whole factor top left when windowed, stretched or letterboxed when full screen), and
 * view_window_box maps a render-pixel rectangle into that placement for a partial redraw.
 * view_pad_pow2 builds the padded texture, and view_tex_coords_compute gives the coordinates that
 * address the render inside it.
 */
#include "runtime/display/view_rect.h"

#include <algorithm>
#include <cstddef>

namespace {

// The smallest power of two at least n: 640 gives 1024, 1024 stays 1024, and 0 or 1 give 1.
uint32_t next_pow2(uint32_t n) {
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

view_rect view_rect_compute(int window_w, int window_h, int render_w, int render_h,
                            int fullscreen_mode, int fullscreen_smooth) {
  if (window_w == render_w && window_h == render_h) return {0, 0, window_w, window_h, false, false};
  if (window_w <= 0 || window_h <= 0 || render_w <= 0 || render_h <= 0)
    return {0, 0, window_w > 0 ? window_w : 0, window_h > 0 ? window_h : 0, false, false};
  const bool stretch = fullscreen_mode == 1 || fullscreen_mode == 2;
  const bool keep_aspect = fullscreen_mode == 2;
  const bool smooth = stretch && fullscreen_smooth != 0;
  if (!stretch) {
    // Windowed: the largest whole factor that fits (the window is made a
    // whole multiple of the render where the screen is scaled), top left.
    int factor = std::min(window_w / render_w, window_h / render_h);
    if (factor < 1) factor = 1;
    return {0, 0, render_w * factor, render_h * factor, false, false};
  }
  const float window_aspect = float(window_w) / float(window_h);
  const float render_aspect = float(render_w) / float(render_h);
  // Window 1920x1080 (1.78) and render 640x400 (1.6) take the first branch: width int(1.6 * 1080)
  // = 1728, centred at x = 960 - 864 = 96.
  if (keep_aspect && window_aspect != render_aspect) {
    if (window_aspect > render_aspect) {
      const int width = int(render_aspect * float(window_h));
      return {window_w / 2 - width / 2, 0, width, window_h, smooth, true};
    }
    const int height = int(float(window_w) / render_aspect);
    return {0, window_h / 2 - height / 2, window_w, height, smooth, true};
  }
  return {0, 0, window_w, window_h, smooth, false};
}

view_tex_coords view_tex_coords_compute(int render_w, int render_h, int texture_w, int texture_h) {
  // A hundredth of a texel inside the render's first and last texels, so
  // that nearest filtering never samples outside the image.
  return {0.01f / float(texture_w), 0.01f / float(texture_h),
          (0.99f + float(render_w - 1)) / float(texture_w),
          (0.99f + float(render_h - 1)) / float(texture_h)};
}

padded_frame view_pad_pow2(const uint32_t* pixels, uint32_t width, uint32_t height) {
  padded_frame out;
  out.width = next_pow2(width);
  out.height = next_pow2(height);
  out.pixels.assign(std::size_t(out.width) * out.height, 0xFF000000u);
  if (width == 0 || height == 0) return out;
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t* row = &out.pixels[std::size_t(y) * out.width];
    for (uint32_t x = 0; x < width; ++x) row[x] = pixels[std::size_t(y) * width + x];
    // The repeated edge lets a filter reaching past the last texel read the image's own colour
    // rather than the black fill.
    if (out.width > width) row[width] = row[width - 1];
  }
  if (out.height > height) {
    // Copied after every row is done, so the row below also carries the repeated column.
    const uint32_t* last = &out.pixels[std::size_t(height - 1) * out.width];
    uint32_t* below = &out.pixels[std::size_t(height) * out.width];
    for (uint32_t x = 0; x < out.width; ++x) below[x] = last[x];
  }
  return out;
}

window_box view_window_box(const pixel_rect& rect, int render_w, int render_h,
                           const view_rect& view, int window_w, int window_h) {
  if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1 || render_w <= 0 || render_h <= 0) return {};
  const int64_t rw = render_w, rh = render_h;
  // Left and top round down, right and bottom round up, then widen by one: rect x 8..16 of a
  // 640-wide render shown 1280 wide at x 0 gives 15..33.
  int x0 = view.x + int(int64_t(rect.x0) * view.width / rw) - 1;
  int y0 = view.y + int(int64_t(rect.y0) * view.height / rh) - 1;
  int x1 = view.x + int((int64_t(rect.x1) * view.width + rw - 1) / rw) + 1;
  int y1 = view.y + int((int64_t(rect.y1) * view.height + rh - 1) / rh) + 1;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > window_w) x1 = window_w;
  if (y1 > window_h) y1 = window_h;
  if (x1 <= x0 || y1 <= y0) return {};
  // Turns the top-down bottom edge into a bottom-up y: window height 800 with y1 33 gives y 767.
  return window_box{x0, window_h - y1, x1 - x0, y1 - y0};
}
