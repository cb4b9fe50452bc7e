// What the merge makes of a group's four curves, and whether an output
// file is that.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "report/report_curve.h"
#include "report/report_list.h"

// One list of rows per curve: four for a list's group, any number with --curves.
using report_curves = std::vector<std::vector<report_row>>;

struct report_worst {
  std::vector<int> winner;    // per row: the curve (from 0) whose Y the merge keeps
  std::vector<int> rows_won;  // rows each curve supplied, one per curve
  int x_mismatch_row = -1;    // first row whose X texts differ (the merge stops there); -1 none
};

// The merge over the first `rows` rows (every curve must hold them): the
// largest Y value wins, a tie keeps the earlier curve (merge_replaces).
// Stops at the first row whose X texts are not all the same.
report_worst report_worst_case(const report_curves& curves, int rows);

// Checks an output file's rows against the worst case of the curves; ""
// when all `rows` rows agree (X text as the first curve's, Y value as the
// winner's), otherwise a sentence naming the first difference.
std::string report_check_output(const report_curves& curves, const report_worst& worst,
                                const std::vector<report_row>& output, int rows);
