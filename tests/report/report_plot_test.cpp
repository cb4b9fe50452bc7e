// Plot points: a long curve cut to the columns a plot has, peaks kept;
// tick labels in engineering form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "report/report_curve.h"
#include "report/report_plot.h"

namespace {

// Rows at X = 10^(k / per_decade) for k in [0, count), Y from `y`.
std::vector<report_row> rows(int count, int per_decade, long double (*y)(int)) {
  std::vector<report_row> out;
  for (int k = 0; k < count; ++k) {
    report_row r;
    r.x_value = std::pow(10.0L, static_cast<long double>(k) / per_decade);
    r.y_value = y(k);
    out.push_back(r);
  }
  return out;
}

TEST(report_plot, points_keep_each_columns_peak) {
  // 1,801 rows over 3 decades, a flat 10 with single-row peaks (one at the
  // very first row, one at the last) and a dip that may vanish.
  const auto y = [](int k) -> long double {
    return k == 0 ? 50 : k == 777 ? 90 : k == 1800 ? 70 : k == 1200 ? -40 : k == 1201 ? 11 : 10;
  };
  const std::vector<report_row> curve = rows(1801, 600, y);
  const long double low = curve.front().x_value, high = curve.back().x_value;
  const std::vector<report_plot_point> points =
      report_plot_points(curve, low, high, report_plot_bins);
  ASSERT_LE(points.size(), static_cast<size_t>(report_plot_bins));
  ASSERT_GE(points.size(), static_cast<size_t>(report_plot_bins) - 1);
  for (size_t i = 1; i < points.size(); ++i)
    ASSERT_LT(points[i - 1].x, points[i].x) << i;  // row order
  struct Case {
    int row;
    long double y;
  };
  for (const Case& c : {Case{0, 50}, Case{777, 90}, Case{1800, 70}, Case{1201, 11}}) {
    bool kept = false;
    for (const report_plot_point& p : points) kept |= p.x == curve[c.row].x_value && p.y == c.y;
    EXPECT_TRUE(kept) << "the peak of row " << c.row;
  }
  for (const report_plot_point& p : points) EXPECT_GE(p.y, 10) << "a column keeps its largest Y";
}

TEST(report_plot, points_of_a_short_curve_and_outside_the_range) {
  // Fewer rows than columns: every row stays.
  const std::vector<report_row> short_curve =
      rows(50, 10, [](int k) -> long double { return k % 7; });
  EXPECT_EQ(report_plot_points(short_curve, 1, short_curve.back().x_value, report_plot_bins).size(),
            50u);
  // Rows outside the plotted X range are not drawn.
  const std::vector<report_plot_point> inside =
      report_plot_points(short_curve, 10, 100, report_plot_bins);
  ASSERT_EQ(inside.size(), 11u);
  EXPECT_EQ(inside.front().x, 10);
  // One X for the whole range: one column, its largest Y.
  std::vector<report_row> one_x = rows(3, 1, [](int k) -> long double { return k == 1 ? 5 : 1; });
  for (report_row& r : one_x) r.x_value = 200;
  const std::vector<report_plot_point> single =
      report_plot_points(one_x, 200, 200, report_plot_bins);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].y, 5);
}

TEST(report_plot, tick_labels_in_engineering_form) {
  struct Case {
    long double value;
    std::string_view unit, want;
  };
  const Case cases[] = {
      // No unit, or one that is not a frequency: SI prefixes on the value.
      {100000, "", "100k"},
      {1e6L, "", "1M"},
      {1e7L, "", "10M"},
      {1e9L, "", "1G"},
      {150, "", "150"},
      {2.5e3L, "dBuV", "2.5k"},
      {0.25L, "", "250m"},
      {1, "", "1"},
      // Frequency units: to hertz first, then the prefix that fits.
      {30, "MHz", "30 MHz"},
      {1000, "MHz", "1 GHz"},
      {150, "kHz", "150 kHz"},
      {9, "khz", "9 kHz"},
      {2e9L, "Hz", "2 GHz"},
      {0.5L, "GHz", "500 MHz"},
      // Beyond the prefixes the value keeps its digits.
      {1e15L, "", "1000T"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(report_tick_label(c.value, std::string(c.unit)), c.want)
        << static_cast<double>(c.value) << " " << c.unit;
}

}  // namespace
