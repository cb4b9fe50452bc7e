#include "report/report_section.h"

#include <algorithm>
#include <cmath>

#include "base/merge_rules.h"
#include "report/report_files.h"
#include "report/report_text.h"

namespace {

// Reads one file of the group, at most `rows` rows of it into `out`; "" or
// the note when it is missing or cannot be read. A file that must not be
// read sets `stop`.
std::string load_rows(const std::string& folder, const std::string& name, const char* what,
                      const std::string& role, int rows, std::vector<report_row>& out,
                      std::string& stop, std::vector<report_input_file>& files,
                      report_unread* unread = nullptr) {
  std::string path = report_find_file(folder, name);
  std::string text;
  std::string reason;
  if (path.empty()) return std::string(what) + " " + name + " is missing.";
  switch (report_read_file(path, text, reason)) {
    case report_read_ok:
      break;
    case report_read_refused:
      stop = "cannot read the " + std::string(what) + " file " + path + ": " + reason;
      stop[16] = static_cast<char>(stop[16] - 'A' + 'a');  // "the curve file"
      return "not read";
    default:
      return std::string(what) + " " + name + " cannot be read.";
  }
  files.push_back(report_describe_file(role, path, text));
  out = report_read_rows(text, rows, unread);
  return {};
}

// The note on a file with fewer rows than the merge reads.
std::string short_note(const char* what, const std::string& name, size_t have, int rows) {
  return std::string(what) + " " + name + " has " + report_count(static_cast<long>(have)) +
         " rows, the merge needs " + report_count(rows) + ".";
}

}  // namespace

report_section report_load_section(const std::string& folder, const report_group& group, int rows) {
  report_section s;
  s.group = group;
  const std::string suffix = std::string(merge_output_mark) + merge_extension;
  s.title = group.output_name.substr(0, group.output_name.size() - suffix.size());
  if (s.title.empty()) s.title = group.output_name;
  if (group.item_count < merge_curves_per_group) {
    s.note = "The list ends after " + std::to_string(group.item_count) + " of this group's " +
             std::to_string(merge_curves_per_group) + " names; the merge stops there.";
    return s;
  }
  // The merge opens the four curves, then reads them a row at a time, each
  // curve in turn, and compares the row's X texts: what stops it is the
  // first curve missing, else the first row whose X texts differ, else the
  // first curve it runs out of.
  for (int i = 0; i < merge_curves_per_group; ++i) {
    s.note = load_rows(folder, group.curve_names[i], "Curve", "curve " + std::to_string(i + 1),
                       rows, s.curves[i], s.stop, s.files, &s.unread[i]);
    if (!s.note.empty()) return s;
  }
  int whole_rows = rows;  // rows every curve holds
  int first_short = -1;   // the curve the merge runs out of first; -1 none
  for (int i = 0; i < merge_curves_per_group; ++i) {
    if (static_cast<int>(s.curves[i].size()) < whole_rows) {
      whole_rows = static_cast<int>(s.curves[i].size());
      first_short = i;
    }
  }
  s.worst = report_worst_case(s.curves, whole_rows);
  if (s.worst.x_mismatch_row >= 0) {
    int r = s.worst.x_mismatch_row;
    s.note = "X values are not the same at row " + report_count(r + 1) + " (" + s.curves[0][r].x +
             ", " + s.curves[1][r].x + ", " + s.curves[2][r].x + ", " + s.curves[3][r].x +
             "); the merge stops there.";
    return s;
  }
  if (first_short >= 0) {
    s.worst = report_worst{};
    s.note =
        short_note("Curve", group.curve_names[first_short], s.curves[first_short].size(), rows);
    return s;
  }
  // The merge compares extended values; the plot (gnuplot) has doubles only.
  for (int i = 0; i < merge_curves_per_group; ++i) {
    for (const report_row& row : s.curves[i]) {
      s.note = report_unshowable_note(group.curve_names[i], row.x, row.x_value, row.y, row.y_value);
      if (!s.note.empty()) return s;
    }
  }
  std::string problem =
      load_rows(folder, group.output_name, "Output", "output", rows, s.output, s.stop, s.files);
  if (!s.stop.empty()) return s;
  if (problem.empty() && static_cast<int>(s.output.size()) < rows)
    problem = short_note("Output", group.output_name, s.output.size(), rows);
  if (problem.empty()) {
    problem = report_check_output(s.curves, s.worst, s.output, rows);
    if (!problem.empty())
      problem = "Output " + group.output_name + " disagrees with its curves: " + problem;
  }
  if (!problem.empty()) {
    s.note = problem + " Run the merge again to make it.";
    return s;
  }
  return s;
}

std::string report_position(const report_section& s, int i) {
  const std::string& name = s.group.curve_names[i];
  const std::string& label = s.labels[i];
  return std::to_string(i + 1) + ": " + (label.empty() ? name : label + " (" + name + ")");
}

void report_x_range(const report_section& s, long double& low, long double& high) {
  low = high = s.output.front().x_value;
  for (const report_row& row : s.output) {
    low = std::min(low, row.x_value);
    high = std::max(high, row.x_value);
  }
}

void report_apply_limit(report_section& s, const report_limit& limit, int count) {
  s.margins = report_margins(s.output, limit);
  s.closest = report_closest(s.margins, count);
}

bool report_unread_range(const report_section& s, long double& low, long double& high) {
  bool any = false, any_x = false;
  for (const report_unread& u : s.unread) {
    if (u.rows == 0) continue;
    any = true;
    if (!u.has_x) continue;
    low = any_x ? std::min(low, u.x_low) : u.x_low;
    high = any_x ? std::max(high, u.x_high) : u.x_high;
    any_x = true;
  }
  if (any && !any_x) {
    long double evaluated_low = 0;
    report_x_range(s, evaluated_low, high);
    low = high;
  }
  return any;
}

long report_unread_rows(const report_section& s) {
  long most = 0;
  for (const report_unread& u : s.unread) most = std::max(most, u.rows);
  return most;
}

report_verdict report_section_verdict(const report_section& s, bool with_limit) {
  if (!s.note.empty()) return report_verdict_not_shown;
  if (report_unread_rows(s) > 0) return report_verdict_incomplete;
  if (!with_limit) return report_verdict_no_limit;
  return !s.closest.empty() && s.closest.front().margin < 0 ? report_verdict_fail
                                                            : report_verdict_pass;
}
