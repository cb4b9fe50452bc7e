#include "report/report_curve.h"

#include "report/report_items.h"
#include "report/report_number.h"

std::vector<report_row> report_read_rows(std::string_view text, int rows) {
  std::vector<report_row> out;
  report_items items = report_items_over(text);
  std::string x, y;
  while (static_cast<int>(out.size()) < rows) {
    if (!report_next_item(items, x) || !report_next_item(items, y)) break;
    report_row row;
    row.x = report_trim_spaces(x);
    row.y = report_trim_spaces(y);
    row.x_value = report_value(row.x);
    row.y_value = report_value(row.y);
    out.push_back(std::move(row));
  }
  return out;
}
