// The view rectangle of the presentation and the power-of-two fall-back.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/display/view_rect.h"

namespace {

TEST(view_rect, placement_by_window_mode) {
  struct rect_case {
    const char* what;
    int window_w, window_h, mode, smooth;
    view_rect want;
  };
  // Worked examples. Windowed 1930 x 850 takes the integer scale min(3, 2) = 2, giving 1280 x 800.
  // Keep aspect at 1920 x 1080 gives 1080*1.6 = 1728 wide, x = (1920-1728)/2 = 96; with 1921 wide,
  // x = 96.5 rounds down to 96. A 1280 x 1024 window gives 800 high, y = 112. Here smooth is kept
  // only in modes 1 and 2 when the size differs from 640 x 400. Bars appear only where keep-aspect
  // leaves a gap.
  const rect_case cases[] = {
      {"same size", 640, 400, 2, 1, {0, 0, 640, 400, false, false}},
      {"windowed, larger window", 800, 600, 0, 1, {0, 0, 640, 400, false, false}},
      {"windowed, twice the render", 1280, 800, 0, 1, {0, 0, 1280, 800, false, false}},
      {"windowed, 3x wide, 2x high", 1930, 850, 0, 0, {0, 0, 1280, 800, false, false}},
      {"windowed, smaller window", 600, 300, 0, 0, {0, 0, 640, 400, false, false}},
      {"stretched", 1280, 1024, 1, 0, {0, 0, 1280, 1024, false, false}},
      {"stretched, smooth", 1280, 1024, 1, 1, {0, 0, 1280, 1024, true, false}},
      {"keep aspect, 16:9", 1920, 1080, 2, 0, {96, 0, 1728, 1080, false, true}},
      {"keep aspect, odd width", 1921, 1080, 2, 0, {96, 0, 1728, 1080, false, true}},
      {"keep aspect, taller window", 1280, 1024, 2, 1, {0, 112, 1280, 800, true, true}},
      {"keep aspect, same ratio", 1280, 800, 2, 0, {0, 0, 1280, 800, false, false}},
      {"minimised window", 0, 0, 2, 0, {0, 0, 0, 0, false, false}},
  };
  for (const rect_case& c : cases) {
    view_rect r = view_rect_compute(c.window_w, c.window_h, 640, 400, c.mode, c.smooth);
    EXPECT_EQ(r.x, c.want.x) << c.what;
    EXPECT_EQ(r.y, c.want.y) << c.what;
    EXPECT_EQ(r.width, c.want.width) << c.what;
    EXPECT_EQ(r.height, c.want.height) << c.what;
    EXPECT_EQ(r.smooth, c.want.smooth) << c.what;
    EXPECT_EQ(r.bars, c.want.bars) << c.what;
  }
}

// The window pixels a changed part of the render lands on, in GL's terms
// (rows from the bottom), a pixel wider on every side, cut to the window.
TEST(view_rect, window_box_of_changed_render_pixels) {
  // A changed rectangle in render pixels, the view it is shown in, the window size, and the
  // expected GL box.
  struct box_case {
    const char* what;
    pixel_rect rect;
    view_rect view;
    int window_w, window_h;
    window_box want;
  };
  const view_rect same{0, 0, 640, 400, false, false};
  // Traced. One cell at 1:1 spans x 16..24, widened to 15..25 (width 10), and y 32..48, widened to
  // 31..49 (height 18); GL y is 400-49 = 351. The top-left cell is cut at 0, giving 9 x 17 at GL y
  // 383. Letterboxed at scale 2.7, x 0..8 maps to 96..117.6, rounded out to 118 and widened to
  // 95..119 (width 24); y maps to 0..43.2, rounded out to 44 and widened to 45, giving GL y 1035.
  // In the uneven case, x 8..16 at scale 1.5625 maps to 12.5..25, becoming 11..26.
  const box_case cases[] = {
      {"one cell, 1:1", {16, 32, 24, 48}, same, 640, 400, {15, 351, 10, 18}},
      {"top-left corner, cut", {0, 0, 8, 16}, same, 640, 400, {0, 383, 9, 17}},
      {"bottom-right corner, cut", {632, 384, 640, 400}, same, 640, 400, {631, 0, 9, 17}},
      {"whole render", {0, 0, 640, 400}, same, 640, 400, {0, 0, 640, 400}},
      {"doubled", {16, 32, 24, 48}, {0, 0, 1280, 800, true, false}, 1280, 800, {31, 703, 18, 34}},
      {"letterboxed",
       {0, 0, 8, 16},
       {96, 0, 1728, 1080, false, true},
       1920,
       1080,
       {95, 1035, 24, 45}},
      {"uneven scale rounds outward",
       {8, 0, 16, 16},
       {0, 0, 1000, 400, true, false},
       1000,
       400,
       {11, 383, 15, 17}},
      {"nothing changed", {0, 0, 0, 0}, same, 640, 400, {0, 0, 0, 0}},
      {"minimised window", {16, 32, 24, 48}, {0, 0, 0, 0, false, false}, 0, 0, {0, 0, 0, 0}},
  };
  // An empty rectangle or a zero-size view yields an all-zero box.
  for (const box_case& c : cases) {
    const window_box b = view_window_box(c.rect, 640, 400, c.view, c.window_w, c.window_h);
    EXPECT_EQ(b.x, c.want.x) << c.what;
    EXPECT_EQ(b.y, c.want.y) << c.what;
    EXPECT_EQ(b.width, c.want.width) << c.what;
    EXPECT_EQ(b.height, c.want.height) << c.what;
  }
}

TEST(view_rect, padding_repeats_the_last_column_and_row) {
  const std::vector<uint32_t> image = {1, 2, 3, 4, 5, 6};  // 3 x 2
  // Each dimension rounds up to a power of two: 3 becomes 4 and 2 stays 2. The extra column
  // repeats each row's last pixel, so {1,2,3} becomes {1,2,3,3}.
  padded_frame p = view_pad_pow2(image.data(), 3, 2);
  EXPECT_EQ(p.width, 4u);
  EXPECT_EQ(p.height, 2u);
  EXPECT_EQ(p.pixels, (std::vector<uint32_t>{1, 2, 3, 3, 4, 5, 6, 6}));

  const std::vector<uint32_t> tall = {1, 2, 3, 4, 5, 6};  // 2 x 3
  // Here rows are added instead: the fourth row repeats the last row {5,6}.
  p = view_pad_pow2(tall.data(), 2, 3);
  EXPECT_EQ(p.width, 2u);
  EXPECT_EQ(p.height, 4u);
  EXPECT_EQ(p.pixels, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 5, 6}));

  std::vector<uint32_t> frame(640 * 400, 7);
  frame[640 * 400 - 1] = 9;
  // 640 x 400 pads to 1024 x 512. The corner pixel at (639, 399) fills the padding corner at (640,
  // 400) and also the column below it, at (639, 400).
  p = view_pad_pow2(frame.data(), 640, 400);
  EXPECT_EQ(p.width, 1024u);
  EXPECT_EQ(p.height, 512u);
  EXPECT_EQ(p.pixels[400 * 1024 + 640], 9u);  // the corner below and right
  EXPECT_EQ(p.pixels[400 * 1024 + 639], 9u);

  // The coordinates stop 0.01 of a texel inside the 640 x 400 part, for example u1 = 639.99/1024.
  view_tex_coords t = view_tex_coords_compute(640, 400, 1024, 512);
  EXPECT_FLOAT_EQ(t.u0, 0.01f / 1024);
  EXPECT_FLOAT_EQ(t.u1, 639.99f / 1024);
  EXPECT_FLOAT_EQ(t.v1, 399.99f / 512);
}

}  // namespace
