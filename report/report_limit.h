// Limit lines: rows of X,level, linear in log(X) between rows. Two rows at
// the same X make a step; at that X the lower of the two levels holds.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal_scan.h"

struct report_limit_point {
  long double x = 0;      // frequency (or whatever X is); above zero
  long double level = 0;  // limit level in the unit of Y
};

struct report_limit {
  std::vector<report_limit_point> points;  // in file order, X never falling
  std::string name;                        // from a "# name:" comment line; "" when there is none
  std::string source;    // from "# source:" (where its numbers come from); "" without
  std::string detector;  // from "# detector:" (QP, AV, PK); "" without
  std::string x_unit;    // from a header line; "" when there is none
  std::string y_unit;
};

// Reads a limit file's text: one "X,level" row per line (blank lines and
// lines starting with '#' are skipped; a UTF-8 byte order mark is too). Each
// field must be a whole decimal number; X must be above zero and never fall
// from one row to the next. A first row without a digit is a header: its
// two fields are the units (or hold them in parentheses or brackets, as in
// "Frequency (MHz)"). "# name: TEXT" names the limit, "# source: TEXT"
// says where its numbers come from and "# detector: QP|AV|PK" names the
// detector it is meant for (upper-cased; any other word is refused). On failure returns
// false with a message naming the line.
bool report_parse_limit(std::string_view text, report_limit& limit, std::string& error);

// How far, relative to the limit's end, a curve's X may lie beyond it and
// still be covered (decimal_end_tolerance).
constexpr long double report_limit_tolerance = decimal_end_tolerance;

// True when the limit is defined at every X from `low` to `high`, within
// report_limit_tolerance at either end (beyond its ends the limit's first or
// last level holds).
bool report_limit_covers(const report_limit& limit, long double low, long double high);

// The level at `x`, which the limit must cover.
long double report_limit_at(const report_limit& limit, long double x);
