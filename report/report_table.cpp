#include "report/report_table.h"

#include <algorithm>

#include "report/report_text.h"

namespace {

// The curve that gave a row: "2: G_POS02B.CSV".
std::string position(const report_section& s, int row) {
  return report_position(s, s.worst.winner[row]);
}

// A CSV field, quoted where it holds a separator, a quote or a line end.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::vector<report_table_row> report_final_rows(const report_section& s) {
  // The peaks come smallest margin first; the row of worst margin, when it
  // is no peak, has a smaller margin than all of them and goes first.
  std::vector<int> rows;
  if (!s.closest.empty()) rows.push_back(s.closest.front().row);
  for (const report_peak& p : s.peaks)
    if (rows.empty() || p.row != rows.front()) rows.push_back(p.row);
  std::vector<report_table_row> table;
  for (int r : rows) {
    report_table_row t;
    t.row = r;
    t.level = s.output[r].y_value;
    t.correction = s.corrections.empty() ? 0 : s.corrections[r];
    t.reading = t.level - t.correction;
    if (static_cast<size_t>(r) < s.margins.size()) {
      t.limit = s.margins[r].limit;
      t.margin = s.margins[r].margin;
    }
    table.push_back(t);
  }
  return table;
}

std::string report_csv_header() {
  return "group,limit,frequency,reading,correction,level,limit level,margin,detector,position,"
         "result\r\n";
}

std::string report_csv_rows(const report_section& s, const std::string& group,
                            const std::string& limit, const std::string& detector) {
  std::string out;
  for (const report_table_row& t : report_final_rows(s)) {
    out += csv_field(group) + "," + csv_field(limit) + "," + csv_field(s.output[t.row].x) + "," +
           report_fixed(t.reading, 2) + "," + report_fixed(t.correction, 2) + "," +
           report_fixed(t.level, 2) + "," + report_fixed(t.limit, 2) + "," +
           report_fixed(t.margin, 2) + "," + csv_field(detector) + "," +
           csv_field(position(s, t.row)) + "," + (t.margin < 0 ? "over" : "under") + "\r\n";
  }
  return out;
}
