/*
 * Replays the merge over a group's curves and checks an output file against it. report_worst_case
 * walks the rows in order, stops at the first X mismatch, and records which curve supplies each
 * row. report_check_output then compares the output's X text and Y value, row by row, with that
 * curve's row, so it needs the worst case built from the same curves.
 */
#include "report/report_merge.h"

#include "base/merge_rules.h"
#include "report/report_text.h"

report_worst report_worst_case(const report_curves& curves, int rows) {
  report_worst worst;
  const int n = static_cast<int>(curves.size());
  worst.rows_won.assign(curves.size(), 0);
  for (int r = 0; r < rows; ++r) {
    for (int i = 1; i < n; ++i) {
      if (curves[i][r].x != curves[0][r].x) {
        worst.x_mismatch_row = r;
        return worst;
      }
    }
    int best = 0;
    for (int i = 1; i < n; ++i)
      if (merge_replaces(curves[i][r].y_value, curves[best][r].y_value)) best = i;
    worst.winner.push_back(best);
    ++worst.rows_won[best];
  }
  return worst;
}

std::string report_check_output(const report_curves& curves, const report_worst& worst,
                                const std::vector<report_row>& output, int rows) {
  if (static_cast<int>(output.size()) < rows)
    return "it has " + report_count(static_cast<long>(output.size())) + " rows, the merge writes " +
           report_count(rows) + ".";
  // The bound on winner matters when the worst case stopped at an X mismatch: it then holds fewer
  // than `rows` rows, and the later rows go unchecked.
  for (int r = 0; r < rows && r < static_cast<int>(worst.winner.size()); ++r) {
    const report_row& want = curves[worst.winner[r]][r];
    const report_row& have = output[r];
    const std::string where = "row " + report_count(r + 1) + ": ";
    if (have.x != want.x)
      return where + "X is \"" + have.x + "\", the curves have \"" + want.x + "\".";
    if (have.y_value != want.y_value)
      return where + "(X " + want.x + ") Y is \"" + have.y + "\", the largest of the curves is \"" +
             want.y + "\".";
  }
  return {};
}
