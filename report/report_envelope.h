// One group of curve files (one or more) in any layout `wcmerge envelope`
// reads, made into a section like a merged group's.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "curves/curve_reader.h"
#include "report/report_section.h"

// Opens the files (trace `trace` of each) as a set through the curve
// pipeline (curve_open: X in the first curve's unit, stated Y units that
// differ stop the command) and makes their worst case on the first
// curve's X values with curve_worst: at each, the largest of the curves' Y
// there (linear in log X between a curve's points; a tie keeps the earlier
// curve; a curve outside its span takes no part). Rows of the other curves
// outside the first curve's X span are counted as not evaluated, so the
// group is incomplete. A file that cannot be read or a refusal by the
// reader gives a note; a file that must not be read (not a regular file,
// or too large) sets `stop`. `x_unit` and `y_unit` get the units the files
// state ("" when none does), `y_source` where the Y unit is stated.
// `options` is the user's word on the files' layout (--skip, --columns,
// ...); `found` gets, per file read, what the reader found and the options
// that read it the same way, and each conversion of X.
report_section report_load_curve_files(const std::vector<std::string>& paths, int trace,
                                       const curve_read_options& options, std::string& x_unit,
                                       std::string& y_unit, std::string& y_source,
                                       std::vector<std::string>& found);
