#include "report/report_envelope.h"

#include <memory>

#include "envelope/envelope_grid.h"
#include "envelope/envelope_reader.h"
#include "program/merge_rules.h"
#include "report/report_curve.h"
#include "report/report_files.h"
#include "report/report_text.h"

report_section report_load_curve_files(const std::vector<std::string>& paths, int trace,
                                       const envelope_read_options& options, std::string& x_unit,
                                       std::string& y_unit, std::vector<std::string>& found) {
  report_section s;
  const int n = static_cast<int>(paths.size());
  s.title = "Curves " + report_base_name(paths[0]) +
            (n == 1   ? ""
             : n == 2 ? " and 1 more"
                      : " and " + std::to_string(n - 1) + " more");
  s.group.item_count = n;
  s.group.curve_names.resize(n);
  s.curves.resize(n);
  s.unread.resize(n);
  s.labels.resize(n);
  s.group.output_name = "";  // no output file: the worst case is made here
  std::vector<envelope_curve> values(n);
  int first_decades = 0;
  for (int i = 0; i < n; ++i) {
    const std::string& path = paths[i];
    s.group.curve_names[i] = report_base_name(path);
    std::string text, reason;
    const report_read_code code = report_read_file(path, text, reason);
    if (code == report_read_refused) {
      s.stop = "cannot read the curve file " + path + ": " + reason;
      return s;
    }
    if (code != report_read_ok) {
      s.note = "Curve " + path + " cannot be read: " + reason + ".";
      return s;
    }
    s.files.push_back(report_describe_file("curve " + std::to_string(i + 1), path, text));
    text.clear();
    envelope_reader reader;
    reader.options = options;
    if (!envelope_open(reader, path, trace)) {
      s.note = "Curve " + path + ": " + reader.error + ".";
      return s;
    }
    found.push_back(path + ": " + envelope_describe(reader));
    found.push_back(path + ": the same rows with " + envelope_same_options(reader));
    const envelope_layout& layout = reader.layout;
    // What the file calls the trace read and the polarisation it states, if anything.
    s.labels[i] = layout.trace_name;
    if (!layout.polarisation.empty())
      s.labels[i] += (s.labels[i].empty() ? "" : ", ") + layout.polarisation;
    if (i == 0) first_decades = layout.x_decades;
    if (x_unit.empty() && i == 0) x_unit = layout.x_unit;
    if (y_unit.empty()) y_unit = layout.y_unit;
    if (i > 0 && !layout.x_unit.empty() && !x_unit.empty())
      reader.x_shift = layout.x_decades - first_decades;
    envelope_row row;
    while (envelope_next(reader, row)) {
      // Every curve's own rows, before any is interpolated in log X.
      s.note = report_unshowable_note(path, row.x_text, row.x, row.y_text, row.y);
      if (!s.note.empty()) return s;
      values[i].x.push_back(row.x);
      values[i].y.push_back(row.y);
      if (i == 0) {
        report_row r;
        r.x = std::string(row.x_text);
        r.y = std::string(row.y_text);
        r.x_value = row.x;
        r.y_value = row.y;
        s.curves[0].push_back(std::move(r));
      }
    }
    if (!reader.error.empty()) {
      s.note = "Curve " + path + ", " + reader.error + ".";
      return s;
    }
  }

  // The worst case on the first curve's X values.
  const envelope_curve& first = values[0];
  std::vector<envelope_cursor> cursors(n);
  s.worst.rows_won.assign(n, 0);
  for (size_t r = 0; r < first.x.size(); ++r) {
    report_row out = s.curves[0][r];
    int best = 0;
    long double best_y = first.y[r];
    for (int i = 1; i < n; ++i) {
      double y = 0;
      const bool takes_part = envelope_value_at(values[i], cursors[i], first.x[r], y);
      report_row row;
      row.x = out.x;
      row.x_value = first.x[r];
      row.y_value = takes_part ? y : 0;
      row.y = takes_part ? report_short(y) : "";
      row.drawn = takes_part;
      if (takes_part && merge_replaces<long double>(y, best_y)) {
        best = i;
        best_y = y;
        out.y = row.y;
        out.y_value = y;
      }
      s.curves[i].push_back(std::move(row));
    }
    s.worst.winner.push_back(best);
    ++s.worst.rows_won[best];
    s.output.push_back(std::move(out));
  }
  // What lies outside the first curve's span is not evaluated.
  if (!first.x.empty()) {
    for (int i = 1; i < n; ++i) {
      report_unread& u = s.unread[i];
      for (double x : values[i].x) {
        if (x >= first.x.front() && x <= first.x.back()) continue;
        u.x_low = u.has_x ? std::min<long double>(u.x_low, x) : x;
        u.x_high = u.has_x ? std::max<long double>(u.x_high, x) : x;
        u.has_x = true;
        ++u.rows;
      }
    }
  }
  return s;
}
