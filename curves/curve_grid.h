// Curves put on another X grid: the union of all X values, and a curve's Y
// at any X of its span, linear in log10(X) between its points (the axis EMC
// plots use).
#pragma once
#include <cstddef>
#include <vector>

struct curve_points {
  std::vector<double> x;  // never falling, all above zero
  std::vector<double> y;
};

// Every X value of every curve once, rising.
std::vector<double> curve_union_grid(const std::vector<curve_points>& curves);

// Walks one curve along rising X values; starts at its first point.
struct curve_cursor {
  size_t at = 0;  // first point whose X is not below the last X asked for
};

// The curve's Y at `x`, which must not be below the X of the call before
// with the same cursor. False when `x` is outside the curve's span (the
// curve does not take part there). At one of its own X values the curve
// gives its Y there (the largest, where a step repeats the X); between two
// points, the straight line between them over log10(X).
bool curve_value_at(const curve_points& curve, curve_cursor& cursor, double x, double& y);
