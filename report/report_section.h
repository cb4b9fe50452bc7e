// One group of the list, loaded and checked: what its section shows.
#pragma once
#include <string>
#include <vector>

#include "report/report_limit.h"
#include "report/report_list.h"
#include "report/report_margin.h"
#include "report/report_merge.h"

struct report_section {
  report_group group;         // names from the list
  std::string title;          // the output name less "-WC.CSV"
  std::string note;           // why the group cannot be shown; "" when it can
  std::string stop;           // a file that stops the whole command (one line); "" for none
  report_curves curves;       // the four curves, report_rows_per_curve rows each
  std::vector<report_row> output;  // the output file's rows
  report_worst worst;         // winners and rows won
  std::vector<report_margin_row> margins;  // with a limit: every row's margin
  std::vector<report_margin_row> closest;  // with a limit: the smallest margins
};

// Reads the group's curves and output from `folder` and checks them; a
// problem ends up in `note` and the section has no data to show. A file
// that must not be read (not a regular file, or too large) sets `stop`.
report_section report_load_section(const std::string& folder, const report_group& group, int rows);

// The smallest and largest X of a shown section.
void report_x_range(const report_section& section, long double& low, long double& high);

// Fills margins and closest (the `count` smallest) of a shown section.
void report_apply_limit(report_section& section, const report_limit& limit, int count);
