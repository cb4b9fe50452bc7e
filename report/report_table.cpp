#include "report/report_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

// Hertz per unit of a frequency unit; 0 for any other unit.
long double hertz_per(const std::string& unit) {
  std::string u;
  for (char c : unit) u += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return u == "hz" ? 1 : u == "khz" ? 1e3L : u == "mhz" ? 1e6L : u == "ghz" ? 1e9L : 0;
}

// The decimals a step of `step` needs: enough to show it (at least its
// first digit), and up to two more where it ends there (0.0075: 4).
int decimals_of_step(long double step) {
  if (!(step > 0) || !std::isfinite(step)) return 0;
  int least = 0;
  while (least < 9 && step * std::pow(10.0L, least) < 1 - 1e-9L) ++least;
  for (int d = least; d <= std::min(least + 2, 9); ++d) {
    const long double v = step * std::pow(10.0L, d);
    if (std::fabs(v - std::round(v)) < 1e-6L * std::max<long double>(1, v)) return d;
  }
  return least;
}

}  // namespace

report_frequency_format report_frequency_format_of(const std::vector<report_row>& rows,
                                                   const std::string& x_unit) {
  report_frequency_format f;
  f.unit = x_unit;
  if (rows.empty()) return f;
  const long double hz = hertz_per(x_unit);
  if (hz > 0) {
    // The unit of the span's middle on a logarithmic axis.
    const long double low = rows.front().x_value * hz, high = rows.back().x_value * hz;
    const long double middle = low > 0 && high > 0 ? std::sqrt(low * high) : std::max(low, high);
    int step = middle > 0 ? static_cast<int>(std::floor(std::log10(middle) / 3 + 1e-9L)) : 0;
    step = std::clamp(step, 0, 3);
    static const char* const units[] = {"Hz", "kHz", "MHz", "GHz"};
    f.unit = units[step];
    f.scale = hz / std::pow(1000.0L, step);
  }
  long double smallest = 0;  // the smallest step between rows, in the column's unit
  for (size_t r = 1; r < rows.size(); ++r) {
    const long double d = (rows[r].x_value - rows[r - 1].x_value) * f.scale;
    if (d > 0 && (smallest == 0 || d < smallest)) smallest = d;
  }
  f.decimals = decimals_of_step(smallest);
  return f;
}

std::string report_frequency_text(const report_frequency_format& format, long double x) {
  const long double v = x * format.scale;
  // Beyond what fixed decimals write readably: the shortest text.
  if (std::fabs(v) >= 1e15L || (v != 0 && std::fabs(v) < 1e-9L)) return report_short(v);
  return report_fixed(v, format.decimals);
}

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
