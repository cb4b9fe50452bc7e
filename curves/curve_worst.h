// The worst case of curves on one grid of X: at each X, the largest Y of
// the curves that take part there, ties keeping the earlier curve as the
// merge does (merge_replaces). Rows flow from the curves through the
// stages to the combiner and on to a sink: the envelope's CSV or the
// report's section.
#pragma once
#include <cstddef>
#include <vector>

#include "curves/curve_grid.h"

// A stage changes the curves' Y at one X before the largest is taken (a
// correction adds its dB). `takes_part[i]` says whether curve i has a Y
// there. The unit shift of X is no such stage: the reader applies it as it
// scans each number (curve_open sets it), so that it rounds once.
class curve_stage {
 public:
  virtual ~curve_stage() = default;
  virtual void apply(double x, std::vector<double>& ys, const std::vector<char>& takes_part) = 0;
};

// One row of the worst case.
struct curve_worst_row {
  size_t index = 0;  // the row of the grid, from 0
  double x = 0;
  size_t winner = 0;  // the curve whose Y it is
  double y = 0;
  const std::vector<double>* ys = nullptr;        // every curve's Y after the stages
  const std::vector<char>* takes_part = nullptr;  // whether curve i has a Y here
};

// Where the rows go: the envelope's CSV, the report's section. A row
// returning false stops the run.
class curve_sink {
 public:
  virtual ~curve_sink() = default;
  virtual bool row(const curve_worst_row& row) = 0;
};

// The combiner: the curve whose Y a row takes, the largest of those that
// take part, a tie keeping the earlier (merge_replaces). At least one must
// take part.
size_t curve_winner(const std::vector<double>& ys, const std::vector<char>& takes_part);

// Runs the curves over `grid` (rising) through `stages` to `sink`. At an X
// outside a curve's span the curve takes no part; between its points its
// Y is linear in log10(X); at a repeated X, the largest there. With `own`
// a curve's index, the grid is that curve's X values row by row and it
// gives its own Y at each row, the second of a step included. An X where
// no curve takes part gives no row. False when the sink stopped the run.
bool curve_worst(const std::vector<curve_points>& curves, const std::vector<double>& grid, int own,
                 const std::vector<curve_stage*>& stages, curve_sink& sink);
