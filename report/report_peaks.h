// Emissions, not rows: the local maxima of a worst case, ranked.
#pragma once
#include <vector>

#include "report/report_curve.h"
#include "report/report_limit.h"

constexpr long double report_default_peak_window = 0.01L;  // decades
constexpr int report_default_peaks = 10;

struct report_peak {
  int row = 0;             // row of the worst case, from 0
  long double limit = 0;   // with a limit: the level at the row's X
  long double margin = 0;  // with a limit: limit minus level; below 0 is over
};

// The peaks of `worst`: each row whose Y is above every earlier row and not
// below any later row whose X lies within `window_decades` decades of its
// own (so one emission spread over neighbouring rows is one peak, at its
// highest row, the first of equal ones). With a limit (which must cover the
// rows) the `count` of smallest margin, smallest first; without, the
// `count` highest, highest first. Ties keep row order. X must not fall.
std::vector<report_peak> report_find_peaks(const std::vector<report_row>& worst,
                                           const report_limit* limit, long double window_decades,
                                           int count);
