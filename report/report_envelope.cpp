#include "report/report_envelope.h"

#include <memory>

#include "curves/curve_set.h"
#include "curves/curve_worst.h"
#include "curves/curve_grid.h"
#include "curves/curve_reader.h"
#include "base/merge_rules.h"
#include "report/report_curve.h"
#include "report/report_files.h"
#include "report/report_text.h"

namespace {

// The report's sink: the worst case as the section's output rows, each
// curve's Y at the first curve's X as its rows, the winners counted. The
// first curve's own rows keep their texts; another's Y is written short.
class section_sink : public curve_sink {
 public:
  explicit section_sink(report_section& s) : s_(s) {}
  bool row(const curve_worst_row& r) override {
    report_row out = s_.curves[0][r.index];
    for (size_t i = 1; i < r.ys->size(); ++i) {
      const bool takes_part = (*r.takes_part)[i];
      report_row row;
      row.x = out.x;
      row.x_value = r.x;
      row.y_value = takes_part ? (*r.ys)[i] : 0;
      row.y = takes_part ? report_short((*r.ys)[i]) : "";
      row.drawn = takes_part;
      s_.curves[i].push_back(std::move(row));
    }
    if (r.winner != 0) {
      out.y = s_.curves[r.winner].back().y;
      out.y_value = r.y;
    }
    s_.worst.winner.push_back(static_cast<int>(r.winner));
    ++s_.worst.rows_won[r.winner];
    s_.output.push_back(std::move(out));
    return true;
  }

 private:
  report_section& s_;
};

}  // namespace

report_section report_load_curve_files(const std::vector<std::string>& paths, int trace,
                                       const curve_read_options& options, std::string& x_unit,
                                       std::string& y_unit, std::string& y_source,
                                       std::vector<std::string>& found) {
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
  s.worst.rows_won.assign(n, 0);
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
  }
  // The curves opened as the envelope opens them: one X unit, one Y unit.
  curve_set set;
  std::string refusal;
  if (!curve_open(paths, trace, options, set, refusal, &found)) {
    if (set.failed < 0) {
      s.stop = refusal;
    } else {
      const curve_reader& r = *set.readers[set.failed];
      s.note = "Curve " + r.path + ": " + r.error + ".";
    }
    return s;
  }
  if (x_unit.empty()) x_unit = set.x_unit;
  if (y_unit.empty()) {
    y_unit = set.y_unit;
    y_source = set.y_source;
  }
  std::vector<curve_points> values(n);
  for (int i = 0; i < n; ++i) {
    curve_reader& reader = *set.readers[i];
    const std::string& path = paths[i];
    const curve_layout& layout = reader.layout;
    // What the file calls the trace read and the polarisation it states, if anything.
    s.labels[i] = layout.trace_name;
    if (!layout.polarisation.empty())
      s.labels[i] += (s.labels[i].empty() ? "" : ", ") + layout.polarisation;
    curve_row row;
    while (curve_next(reader, row)) {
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

  // The worst case on the first curve's X values, each curve's Y there kept.
  section_sink sink(s);
  curve_worst(values, values[0].x, 0, {}, sink);
  const curve_points& first = values[0];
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
