// Curve and output files: rows of X,Y read as the merge reads them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct report_row {
  std::string x;            // X text, trimmed of spaces (compared as text)
  std::string y;            // Y text, trimmed of spaces
  long double x_value = 0;  // X as a number (for the axis and the limit)
  long double y_value = 0;  // Y as the merge compares it
  bool drawn = true;        // false where a curve does not reach the row's X (outside its span)
};

// What a file holds beyond the rows the merge reads.
struct report_unread {
  long rows = 0;           // rows after the first `rows` (a row with an X or a Y text)
  bool has_x = false;      // some of them have an X text; then:
  long double x_low = 0;   // their smallest X
  long double x_high = 0;  // and their largest
};

// The first `rows` rows of X,Y items of `text`; fewer when the text ends
// first (a row missing its Y is not counted). Later rows are counted in
// `unread` when it is given, and otherwise ignored.
std::vector<report_row> report_read_rows(std::string_view text, int rows,
                                         report_unread* unread = nullptr);

// The values a plot shows. gnuplot draws in doubles, and its arithmetic on
// an axis (ticks, a range widened to a margin) overflows well before the
// ends of their range, so X is kept within 1E-300 to 1E300 (a logarithmic
// axis has nothing at or below zero) and Y within -1E300 to 1E300, each
// compared as the double gnuplot gets.
constexpr double report_plot_x_lowest = 1e-300;
constexpr double report_plot_x_highest = 1e300;
constexpr double report_plot_y_most = 1e300;
bool report_plot_shows_x(long double x);
bool report_plot_shows_y(long double y);

// The note on a curve's row whose values a plot cannot show, naming the
// curve `name` and the value as written; "" when the row can be shown.
std::string report_unshowable_note(const std::string& name, std::string_view x_text, long double x,
                                   std::string_view y_text, long double y);
