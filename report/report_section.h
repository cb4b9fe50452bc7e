// One group of the list, loaded and checked: what its section shows.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "report/report_files.h"
#include "report/report_limit.h"
#include "report/report_list.h"
#include "report/report_margin.h"
#include "report/report_merge.h"
#include "report/report_peaks.h"

struct report_section {
  report_group group;  // names from the list
  std::string title;   // the output name less "-WC.CSV"
  std::string note;    // why the group cannot be shown; "" when it can
  std::string stop;    // a file that stops the whole command (one line); "" for none
  report_curves curves = report_curves(merge_curves_per_group);  // the curves' rows
  std::vector<report_row> output;                                // the output file's rows
  std::vector<long double> corrections;  // with corrections: the dB added at each output row
  std::string detector;                  // the judging limit's detector (QP, AV, PK); "" for none
  // Per curve: four for a list's group; with --curves, one per file.
  std::vector<std::string> labels = std::vector<std::string>(merge_curves_per_group);  // --label
  report_worst worst;                      // winners and rows won
  std::vector<report_margin_row> margins;  // with a limit: every row's margin
  std::vector<report_margin_row> closest;  // with a limit: the smallest margin (the summary's)
  std::vector<report_peak> peaks;          // the peaks of the worst case, ranked
  std::vector<report_unread> unread = std::vector<report_unread>(merge_curves_per_group);
  std::vector<report_input_file> files;  // the files read, in the order read
};

// What a group's section concludes. A group the merge did not read whole
// is never a pass: it is incomplete, whatever the rows read show.
enum report_verdict {
  report_verdict_pass,        // every row within the limit
  report_verdict_fail,        // a row over the limit (and the curves read whole)
  report_verdict_incomplete,  // a curve has rows the merge did not read
  report_verdict_no_limit,    // read whole, no limit to judge by
  report_verdict_not_shown,   // the section has a note instead of data
};

report_verdict report_section_verdict(const report_section& section, bool with_limit);

// True when a curve of a shown section has rows the merge did not read;
// then `low` and `high` are the X range of those rows (their X values, or
// the evaluated range's end when they have none).
bool report_unread_range(const report_section& section, long double& low, long double& high);
long report_unread_rows(const report_section& section);  // the most any one curve has

// Reads the group's curves and output from `folder` and checks them, one
// named check after another in a stated order (report_section.cpp,
// section_checks); the first problem ends up in `note` and the section has
// no data to show. Of the
// curves' problems the note names the one the merge meets first: a missing
// curve, else the first row whose X texts differ, else the curve it runs
// out of first. A file that must not be read (not a regular file, or too
// large) sets `stop`.
report_section report_load_section(const std::string& folder, const report_group& group, int rows);

// How the page names curve `i` (from 0): "2: G_POS02B.CSV", or with a
// label "2: H 1 m (G_POS02B.CSV)".
std::string report_position(const report_section& section, int i);

// The smallest and largest X of a shown section.
void report_x_range(const report_section& section, long double& low, long double& high);

// Fills margins and closest (the `count` smallest) of a shown section.
void report_apply_limit(report_section& section, const report_limit& limit, int count);
