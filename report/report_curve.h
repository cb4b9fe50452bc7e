// Curve and output files: rows of X,Y read as the merge reads them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

constexpr int report_rows_per_curve = 1801;

struct report_row {
  std::string x;          // X text, trimmed of spaces (compared as text)
  std::string y;          // Y text, trimmed of spaces
  long double x_value = 0;  // X as a number (for the axis and the limit)
  long double y_value = 0;  // Y as the merge compares it
};

// The first `rows` rows of X,Y items of `text`; fewer when the text ends
// first (a row missing its Y is not counted). Later rows are ignored.
std::vector<report_row> report_read_rows(std::string_view text, int rows);
