/*
 * Reads X,Y rows out of text as pairs of items, counts and bounds whatever lies past the rows
 * asked for, and judges whether a row's values fall inside the range a plot can draw.
 */
#include "report/report_curve.h"

#include <cmath>

#include "report/report_items.h"
#include "report/report_number.h"

std::vector<report_row> report_read_rows(std::string_view text, int rows, report_unread* unread) {
  std::vector<report_row> out;
  report_items items = report_items_over(text);
  std::string x, y;
  // Each row takes two consecutive items, so an odd last item ends the reading without making a
  // row.
  while (static_cast<int>(out.size()) < rows) {
    if (!report_next_item(items, x) || !report_next_item(items, y)) break;
    report_row row;
    row.x = report_trim_spaces(x);
    row.y = report_trim_spaces(y);
    row.x_value = report_value(row.x);
    row.y_value = report_value(row.y);
    out.push_back(std::move(row));
  }
  // unread is reset and filled only when all `rows` were read; a shorter text leaves *unread as it
  // was.
  if (!unread || static_cast<int>(out.size()) < rows) return out;
  // The rest, as the merge would read it had it gone on; empty items (line
  // ends after the last row) are no rows.
  *unread = report_unread{};
  while (report_next_item(items, x)) {
    const bool has_y = report_next_item(items, y);
    x = report_trim_spaces(x);
    // A pair whose X and Y both trim to empty is skipped, while a Y with no X counts as a row but
    // sets no bound. For example, after the rows, the items "", "", "5", "" skip the first pair
    // and count the second, giving rows 1 and x_low = x_high = 5.
    if (x.empty() && (!has_y || report_trim_spaces(y).empty())) continue;
    ++unread->rows;
    if (x.empty()) continue;
    const long double v = report_value(x);
    if (!unread->has_x || v < unread->x_low) unread->x_low = v;
    if (!unread->has_x || v > unread->x_high) unread->x_high = v;
    unread->has_x = true;
  }
  return out;
}

bool report_plot_shows_x(long double x) {
  // X is narrowed to the double gnuplot receives before the test, so zero and negative values fail
  // the lower bound.
  const double d = static_cast<double>(x);
  return d >= report_plot_x_lowest && d <= report_plot_x_highest;
}

bool report_plot_shows_y(long double y) {
  return std::fabs(static_cast<double>(y)) <= report_plot_y_most;
}

std::string report_unshowable_note(const std::string& name, std::string_view x_text, long double x,
                                   std::string_view y_text, long double y) {
  // X is checked first, so a row with both values out of range is named by its X.
  if (!report_plot_shows_x(x))
    return "Curve " + name + " has X " + std::string(x_text) +
           ", which a logarithmic axis cannot show.";
  if (!report_plot_shows_y(y))
    return "Curve " + name + " has Y " + std::string(y_text) +
           ", beyond the range a plot can show.";
  return {};
}
