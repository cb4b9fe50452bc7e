// Peaks: one emission spread over neighbouring rows is one peak; separate
// emissions are separate peaks, ranked by margin or by level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "report/report_limit.h"
#include "report/report_peaks.h"

namespace {

// A scan from 200 to 1000 in steps of 0.5 at a floor of 10, with `bumps`
// as (X, Y) rows set above it.
std::vector<report_row> scan(std::initializer_list<std::pair<double, double>> bumps) {
  std::vector<report_row> rows;
  for (int r = 0; r <= 1600; ++r) {
    report_row row;
    row.x_value = 200 + 0.5L * r;
    row.y_value = 10;
    for (auto [x, y] : bumps)
      if (std::fabs(static_cast<double>(row.x_value) - x) < 0.01) row.y_value = y;
    rows.push_back(row);
  }
  return rows;
}

std::vector<double> peak_xs(const std::vector<report_row>& rows,
                            const std::vector<report_peak>& peaks) {
  std::vector<double> xs;
  for (const report_peak& p : peaks) xs.push_back(static_cast<double>(rows[p.row].x_value));
  return xs;
}

TEST(report_peaks, close_maxima_of_one_emission_are_one_peak) {
  // One emission at 599.0 and 599.5 (two maxima 0.0004 decades apart, with
  // a dip between) and a separate one at 300. The floor's last row also
  // stands level with everything after it, its first row a peak.
  const auto rows =
      scan({{598.5, 20}, {599.0, 31}, {599.5, 29.5}, {600.0, 30}, {600.5, 20}, {300, 25}});
  const auto peaks = report_find_peaks(rows, nullptr, report_default_peak_window, 10);
  ASSERT_GE(peaks.size(), 2u);
  EXPECT_EQ(peak_xs(rows, peaks)[0], 599.0);
  EXPECT_EQ(peak_xs(rows, peaks)[1], 300.0);
  for (size_t i = 2; i < peaks.size(); ++i) EXPECT_EQ(rows[peaks[i].row].y_value, 10) << i;
  // A window of one row each side splits the emission: 600.0 is a peak too.
  const auto narrow = report_find_peaks(rows, nullptr, 0.0004L, 3);
  EXPECT_EQ(peak_xs(rows, narrow), (std::vector<double>{599.0, 600.0, 300.0}));
}

TEST(report_peaks, ranked_by_margin_with_a_limit_and_cut_to_the_count) {
  // The limit rises 20 dB over the scan: the higher emission at 900 has
  // more margin than the lower one at 250.
  report_limit limit;
  limit.points = {{200, 30}, {1000, 50}};
  const auto rows = scan({{250, 29}, {900, 44}, {500, 12}});
  const auto peaks = report_find_peaks(rows, &limit, report_default_peak_window, 2);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_EQ(peak_xs(rows, peaks), (std::vector<double>{250.0, 900.0}));
  EXPECT_NEAR(static_cast<double>(peaks[0].margin), 30 + 20 * std::log(1.25) / std::log(5.0) - 29,
              1e-9);
  // Over the limit: a negative margin, first.
  const auto over =
      report_find_peaks(scan({{250, 29}, {700, 60}}), &limit, report_default_peak_window, 1);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_LT(over[0].margin, 0);
}

TEST(report_peaks, a_plateau_is_one_peak_at_its_first_row) {
  const auto rows = scan({{400, 20}, {400.5, 20}, {401, 20}});
  const auto peaks = report_find_peaks(rows, nullptr, report_default_peak_window, 1);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(rows[peaks[0].row].x_value, 400);
}

}  // namespace
