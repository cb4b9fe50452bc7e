/*
 * Takes the largest Y across curves at each grid X and hands each row to a sink. curve_worst fills
 * per-row buffers, the stages adjust those buffers in place, and then curve_winner picks the row's
 * Y.
 */
#include "curves/curve_worst.h"

#include "base/merge_rules.h"

size_t curve_winner(const std::vector<double>& ys, const std::vector<char>& takes_part) {
  const size_t n = ys.size();
  size_t best = n;
  for (size_t i = 0; i < n; ++i)
    if (takes_part[i] && (best == n || merge_replaces(ys[i], ys[best]))) best = i;
  return best;
}

bool curve_worst(const std::vector<curve_points>& curves, const std::vector<double>& grid, int own,
                 const std::vector<curve_stage*>& stages, curve_sink& sink) {
  const size_t n = curves.size();
  std::vector<curve_cursor> cursors(n);
  std::vector<double> ys(n);
  std::vector<char> takes_part(n);
  curve_worst_row out;
  out.ys = &ys;
  out.takes_part = &takes_part;
  for (size_t r = 0; r < grid.size(); ++r) {
    const double x = grid[r];
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
      if (static_cast<int>(i) == own) {
        ys[i] = curves[i].y[r];
        takes_part[i] = true;
      } else {
        // ys is reset before each lookup, so a curve without a Y here holds 0 and not an earlier
        // row's value.
        ys[i] = 0;
        takes_part[i] = curve_value_at(curves[i], cursors[i], x, ys[i]);
      }
      any = any || takes_part[i];
    }
    if (!any) continue;
    for (curve_stage* stage : stages) stage->apply(x, ys, takes_part);
    const size_t best = curve_winner(ys, takes_part);
    out.index = r;
    out.x = x;
    out.winner = best;
    out.y = ys[best];
    if (!sink.row(out)) return false;
  }
  return true;
}
