// Margins of a worst case against a limit: limit minus worst case, row by row.
#pragma once
#include <vector>

#include "report/report_curve.h"
#include "report/report_limit.h"

struct report_margin_row {
  int row = 0;             // row of the worst case, from 0
  long double limit = 0;   // the limit at the row's X
  long double margin = 0;  // limit minus the worst-case Y; below 0 is over the limit
};

// The margin of every row; the limit must cover the rows' X values.
std::vector<report_margin_row> report_margins(const std::vector<report_row>& worst,
                                              const report_limit& limit);

// The `count` rows of smallest margin, smallest first; equal margins keep
// row order.
std::vector<report_margin_row> report_closest(std::vector<report_margin_row> margins, int count);
