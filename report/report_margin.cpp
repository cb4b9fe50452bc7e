/*
 * Measures how far each worst-case row sits below a limit, then ranks the rows by that distance:
 * report_margins feeds report_closest, whose first entries are the rows nearest to or over the
 * limit.
 */
#include "report/report_margin.h"

#include <algorithm>

std::vector<report_margin_row> report_margins(const std::vector<report_row>& worst,
                                              const report_limit& limit) {
  std::vector<report_margin_row> margins;
  margins.reserve(worst.size());
  for (size_t r = 0; r < worst.size(); ++r) {
    report_margin_row m;
    m.row = static_cast<int>(r);
    m.limit = report_limit_at(limit, worst[r].x_value);
    // A limit of 40 and a Y of 42.5 give a margin of -2.5, which sorts ahead of every row still
    // under the limit.
    m.margin = m.limit - worst[r].y_value;
    margins.push_back(m);
  }
  return margins;
}

std::vector<report_margin_row> report_closest(std::vector<report_margin_row> margins, int count) {
  std::stable_sort(
      margins.begin(), margins.end(),
      [](const report_margin_row& a, const report_margin_row& b) { return a.margin < b.margin; });
  if (static_cast<int>(margins.size()) > count) margins.resize(static_cast<size_t>(count));
  return margins;
}
