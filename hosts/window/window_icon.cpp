/*
 * Paints the icon into a size x size ARGB buffer: transparent outside a grey case with a one-pixel
 * dark outline, a blue screen inset by the bezel, and on the screen three thin coloured curves
 * with a thick yellow line over their highest value at each column.
 */
#include "hosts/window/window_icon.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t clear = 0x00000000;
constexpr uint32_t case_grey = 0xFFA8A8A8;
constexpr uint32_t case_dark = 0xFF545454;
constexpr uint32_t screen_blue = 0xFF0000A8;
constexpr uint32_t curve_colours[3] = {0xFF54FFFF, 0xFF54FF54, 0xFFFF54FF};
constexpr uint32_t worst_yellow = 0xFFFFFF54;

// Curve k at u in [0, 1]: a height in [0, 1], 1 at the top.
double curve(int k, double u) {
  return 0.45 + 0.22 * std::sin(5.0 * u + 2.1 * k) + 0.12 * std::sin(11.0 * u + k);
}

}  // namespace

std::vector<uint32_t> window_icon_argb(int size) {
  std::vector<uint32_t> pixels(size_t(size) * size, clear);
  const double s = size;
  // The case leaves a margin of 1/16 around it; the screen sits inside it.
  const int case0 = int(std::lround(s / 16)), case1 = size - case0;
  const int bezel = std::max(1, int(std::lround(s / 12)));
  // At size 48 the case spans 3 to 45, the bezel is 4, the screen spans 7 to 41, thin is 1.5 and
  // thick is 4.
  const int screen0 = case0 + bezel, screen1 = case1 - bezel;
  const double thin = std::max(1.0, s / 32), thick = std::max(2.0, s / 12);
  for (int y = case0; y < case1; ++y)
    for (int x = case0; x < case1; ++x) {
      uint32_t& p = pixels[size_t(y) * size + x];
      const bool edge = y == case0 || y == case1 - 1 || x == case0 || x == case1 - 1;
      if (x < screen0 || x >= screen1 || y < screen0 || y >= screen1) {
        p = edge ? case_dark : case_grey;
        continue;
      }
      p = screen_blue;
      const double u = (x + 0.5 - screen0) / (screen1 - screen0);
      const double h = screen1 - screen0;
      auto row_of = [&](double height) {
        // Height 1 maps to 0.75 thick below the screen's top and height 0 to 0.75 thick above its
        // bottom, so the thick line stays on the screen.
        return screen1 - 1.5 * thick / 2 - height * (h - 1.5 * thick);
      };
      double worst = 0;
      for (int k = 0; k < 3; ++k) {
        const double v = curve(k, u);
        worst = std::max(worst, v);
        if (std::fabs(y + 0.5 - row_of(v)) < thin / 2 + 0.25) p = curve_colours[k];
      }
      // Tested last, so it covers the thin curves.
      if (std::fabs(y + 0.5 - row_of(worst)) < thick / 2) p = worst_yellow;
    }
  return pixels;
}
