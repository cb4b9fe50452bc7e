/*
 * Merges the X values of several curves into one rising grid, and reads a curve's Y at any X of
 * its span, linear in log10(X), with a cursor that only moves forward.
 */
#include "curves/curve_grid.h"

#include <algorithm>
#include <cmath>

std::vector<double> curve_union_grid(const std::vector<curve_points>& curves) {
  std::vector<double> all;
  for (const curve_points& c : curves) all.insert(all.end(), c.x.begin(), c.x.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

bool curve_value_at(const curve_points& curve, curve_cursor& cursor, double x, double& y) {
  const std::vector<double>& xs = curve.x;
  if (xs.empty() || x < xs.front() || x > xs.back()) return false;
  size_t i = cursor.at;
  while (i < xs.size() && xs[i] < x) ++i;
  // Kept so the next, larger x resumes here; i stays below size because x is at most xs.back().
  cursor.at = i;
  if (xs[i] == x) {
    y = curve.y[i];
    for (size_t j = i + 1; j < xs.size() && xs[j] == x; ++j) y = std::max(y, curve.y[j]);
    return true;
  }
  // xs[i - 1] < x < xs[i]
  const double l0 = std::log10(xs[i - 1]), l1 = std::log10(xs[i]);
  // Here i is above 0, since x exceeds xs.front(). Example: x = 31.62 between 10 and 100 gives t =
  // 0.5.
  const double t = (std::log10(x) - l0) / (l1 - l0);
  y = curve.y[i - 1] + (curve.y[i] - curve.y[i - 1]) * t;
  return true;
}
