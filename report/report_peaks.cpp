/*
 * Finds the local maxima of a worst-case curve within a window of decades of X, then ranks them by
 * margin to a limit when one is given, or else by level.
 */
#include "report/report_peaks.h"

#include <algorithm>
#include <cmath>

std::vector<report_peak> report_find_peaks(const std::vector<report_row>& worst,
                                           const report_limit* limit, long double window_decades,
                                           int count) {
  std::vector<report_peak> peaks;
  const int n = static_cast<int>(worst.size());
  // Logarithms once; a double is plenty for a window.
  std::vector<double> log_x(worst.size());
  for (int r = 0; r < n; ++r) log_x[r] = std::log10(static_cast<double>(worst[r].x_value));
  const double window = static_cast<double>(window_decades);
  for (int r = 0; r < n; ++r) {
    const long double y = worst[r].y_value;
    bool peak = true;
    // Earlier rows must be strictly lower, but later rows may be equal. So of two equal rows
    // within the window (Y 5, 5), only the first is a peak.
    for (int j = r - 1; peak && j >= 0 && log_x[r] - log_x[j] <= window; --j)
      peak = y > worst[j].y_value;
    for (int j = r + 1; peak && j < n && log_x[j] - log_x[r] <= window; ++j)
      peak = y >= worst[j].y_value;
    if (!peak) continue;
    report_peak p;
    p.row = r;
    if (limit) {
      p.limit = report_limit_at(*limit, worst[r].x_value);
      p.margin = p.limit - y;
    }
    peaks.push_back(p);
  }
  std::stable_sort(peaks.begin(), peaks.end(), [&](const report_peak& a, const report_peak& b) {
    return limit ? a.margin < b.margin : worst[a.row].y_value > worst[b.row].y_value;
  });
  // A negative count is clamped to 0, which leaves no peaks.
  if (static_cast<int>(peaks.size()) > count) peaks.resize(static_cast<size_t>(std::max(count, 0)));
  return peaks;
}
