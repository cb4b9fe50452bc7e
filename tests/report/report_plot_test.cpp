// Plot points: a long curve cut to the columns a plot has, peaks kept;
// tick labels in engineering form; the script of curves at one X or over
// ranges no axis has.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
      {1e-15L, "", "0.001p"},
      {1e-300L, "", "1e-288p"},
      {-2e-14L, "", "-0.02p"},
      {std::numeric_limits<long double>::infinity(), "", "inf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(report_tick_label(c.value, std::string(c.unit)), c.want)
        << static_cast<double>(c.value) << " " << c.unit;
}

// A section of four equal curves with the rows at `xs`, Y 1.
report_section section_at(const std::vector<long double>& xs) {
  report_section s;
  for (long double x : xs) {
    report_row r;
    r.x_value = x;
    r.y_value = 1;
    s.output.push_back(r);
  }
  for (std::vector<report_row>& c : s.curves) c = s.output;
  s.worst.winner.assign(xs.size(), 0);
  return s;
}

// The entries of the script's "set xtics (...)" line; 0 without one.
size_t tick_count(const std::string& script) {
  const size_t at = script.find("set xtics (");
  if (at == std::string::npos) return 0;
  const std::string line = script.substr(at, script.find('\n', at) - at);
  size_t count = 1;
  for (char c : line) count += c == ',';
  return count;
}

// The rows of data block `name` of a plot script: "X Y" lines.
std::vector<std::string> block_rows(const std::string& script, const std::string& name) {
  std::vector<std::string> out;
  size_t at = script.find("$" + name + " << EOD\n");
  if (at == std::string::npos) return out;
  at = script.find('\n', at) + 1;
  for (size_t end; (end = script.find('\n', at)) != std::string::npos; at = end + 1) {
    if (script.compare(at, end - at, "EOD") == 0) break;
    out.push_back(script.substr(at, end - at));
  }
  return out;
}

TEST(report_plot, a_curve_is_drawn_over_its_own_span_only) {
  // Curve 2 reaches only X 20 to 30 of the plot's 10 to 50; its rows at 10,
  // 40 and 50 do not take part (they hold no value, not 0).
  report_section s = section_at({10, 20, 30, 40, 50});
  for (size_t r = 0; r < s.curves[1].size(); ++r) {
    s.curves[1][r].y_value = r == 1 || r == 2 ? 5 : 0;
    s.curves[1][r].drawn = r == 1 || r == 2;
  }
  const std::string script = report_plot_script(s, nullptr, report_plot_labels{});
  const std::vector<std::string> curve2 = block_rows(script, "curve2");
  ASSERT_EQ(curve2.size(), 2u) << script;
  EXPECT_EQ(curve2[0].substr(0, 3), "20 ") << script;
  EXPECT_EQ(curve2[1].substr(0, 3), "30 ") << script;
  EXPECT_EQ(block_rows(script, "curve1").size(), 5u) << script;
}

TEST(report_plot, one_x_is_widened_a_tenth_of_a_decade_each_way) {
  struct Case {
    long double low, high;
    bool widened;
  };
  const Case cases[] = {
      {7, 7, true},
      {7, 7 * (1 + 1e-12L), true},  // the same X as a plot prints numbers
      {1e-300L, 1e-300L, true},
      {1, 10, false},
      {7, 7 * (1 + 1e-6L), false},
  };
  for (const Case& c : cases) {
    long double low = 0, high = 0;
    report_plot_range(c.low, c.high, low, high);
    if (c.widened) {
      EXPECT_NEAR(static_cast<double>(std::log10(c.low / low)), 0.1, 1e-12) << c.low;
      EXPECT_NEAR(static_cast<double>(std::log10(high / c.high)), 0.1, 1e-12) << c.high;
    } else {
      EXPECT_EQ(low, c.low);
      EXPECT_EQ(high, c.high);
    }
  }
  // A single row at 7 is drawn with its point, on an axis of 5.6 to 8.8
  // ticked at 6, 7 and 8; a limit is drawn across the whole axis.
  const report_section one = section_at({7});
  report_limit limit;
  limit.points = {{1, 30}, {100, 30}};
  const std::string script = report_plot_script(one, &limit, report_plot_labels{});
  EXPECT_NE(script.find("set xrange [5.56"), std::string::npos) << script;
  EXPECT_NE(script.find(":8.81"), std::string::npos) << script;
  EXPECT_NE(script.find("set xtics ('6' 6, '7' 7, '8' 8)\n"), std::string::npos) << script;
  EXPECT_NE(script.find("$curve1 with linespoints"), std::string::npos) << script;
  EXPECT_NE(script.find("$worst with linespoints"), std::string::npos) << script;
  EXPECT_NE(script.find("$limit << EOD\n5.56"), std::string::npos) << script;
  // Curves over a range keep their lines.
  EXPECT_NE(report_plot_script(section_at({1, 10}), nullptr, report_plot_labels{})
                .find("$curve1 with lines lw 1"),
            std::string::npos);
}

TEST(report_plot, ticks_stay_few_over_any_range) {
  // Ranges a plot never gets (checked before) still give a script at once:
  // no tick from a logarithm that is not finite, at most a dozen decades
  // ticked over the widest range of doubles.
  constexpr long double tiniest = std::numeric_limits<double>::denorm_min();
  constexpr long double largest = std::numeric_limits<double>::max();
  const long double inf = std::numeric_limits<long double>::infinity();
  struct Case {
    std::vector<long double> xs;
    size_t most_ticks;
  };
  const Case cases[] = {
      {{0, 10}, 0},
      {{-1, 1}, 0},
      {{0, 0}, 0},
      {{1, inf}, 0},
      {{std::nanl(""), 1}, 0},
      {{tiniest, largest}, 14},
      {{1e-300L, 1e300L}, 14},
      {{1, 1e30L}, 14},
  };
  for (const Case& c : cases) {
    const std::string script = report_plot_script(section_at(c.xs), nullptr, report_plot_labels{});
    EXPECT_LE(tick_count(script), c.most_ticks) << static_cast<double>(c.xs[0]);
  }
}

}  // namespace
