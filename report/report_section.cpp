#include "report/report_section.h"

#include <algorithm>
#include <cmath>

#include "base/merge_rules.h"
#include "report/report_files.h"
#include "report/report_text.h"

namespace {

// A file of the group: how a note names it ("Curve") and how a line does
// ("curve").
struct file_kind {
  const char* title;
  const char* noun;
};
constexpr file_kind curve_file{"Curve", "curve"};
constexpr file_kind output_file{"Output", "output"};

// Reads one file of the group, at most `rows` rows of it into `out`; "" or
// the note when it is missing or cannot be read. A file that must not be
// read sets `stop`.
std::string load_rows(const std::string& folder, const std::string& name, file_kind kind,
                      const std::string& role, int rows, std::vector<report_row>& out,
                      std::string& stop, std::vector<report_input_file>& files,
                      report_unread* unread = nullptr) {
  std::string path = report_find_file(folder, name);
  std::string text;
  std::string reason;
  if (path.empty()) return std::string(kind.title) + " " + name + " is missing.";
  switch (report_read_file(path, text, reason)) {
    case report_read_ok:
      break;
    case report_read_refused:
      stop = "cannot read the " + std::string(kind.noun) + " file " + path + ": " + reason;
      return "not read";
    default:
      return std::string(kind.title) + " " + name + " cannot be read.";
  }
  files.push_back(report_describe_file(role, path, text));
  out = report_read_rows(text, rows, unread);
  return {};
}

// The note on a file with fewer rows than the merge reads.
std::string short_note(file_kind kind, const std::string& name, size_t have, int rows) {
  return std::string(kind.title) + " " + name + " has " + report_count(static_cast<long>(have)) +
         " rows, the merge needs " + report_count(rows) + ".";
}

// What the checks share: the group's folder, the rows the merge reads, the
// section being filled, and what one check finds for the next.
struct section_load {
  const std::string& folder;
  int rows;
  report_section& s;
  int first_short = -1;  // the curve the merge runs out of first; -1 none
};

// One check of a group: "" when the group passes it, else the note that
// says why the section cannot be shown. A check may also set the
// section's `stop`, which ends the command.
using section_check = std::string (*)(section_load&);

// The list names all four of the group's curves.
std::string names_complete(section_load& l) {
  if (l.s.group.item_count >= merge_curves_per_group) return {};
  return "The list ends after " + std::to_string(l.s.group.item_count) + " of this group's " +
         std::to_string(merge_curves_per_group) + " names; the merge stops there.";
}

// Every curve is there and can be read (the merge opens the four first).
std::string curves_read(section_load& l) {
  for (int i = 0; i < merge_curves_per_group; ++i) {
    std::string note =
        load_rows(l.folder, l.s.group.curve_names[i], curve_file, "curve " + std::to_string(i + 1),
                  l.rows, l.s.curves[i], l.s.stop, l.s.files, &l.s.unread[i]);
    if (!note.empty()) return note;
  }
  return {};
}

// Every row the four curves hold has the same X text in each (the merge
// compares them a row at a time); the worst case is made on the way.
std::string x_texts_agree(section_load& l) {
  report_section& s = l.s;
  int whole_rows = l.rows;  // rows every curve holds
  for (int i = 0; i < merge_curves_per_group; ++i) {
    if (static_cast<int>(s.curves[i].size()) < whole_rows) {
      whole_rows = static_cast<int>(s.curves[i].size());
      l.first_short = i;
    }
  }
  s.worst = report_worst_case(s.curves, whole_rows);
  if (s.worst.x_mismatch_row < 0) return {};
  const int r = s.worst.x_mismatch_row;
  std::string texts;
  for (int i = 0; i < merge_curves_per_group; ++i) texts += (i ? ", " : "") + s.curves[i][r].x;
  return "X values are not the same at row " + report_count(r + 1) + " (" + texts +
         "); the merge stops there.";
}

// No curve runs out before the rows the merge reads.
std::string curves_long_enough(section_load& l) {
  if (l.first_short < 0) return {};
  l.s.worst = report_worst{};
  return short_note(curve_file, l.s.group.curve_names[l.first_short],
                    l.s.curves[l.first_short].size(), l.rows);
}

// Every value can be plotted: the merge compares extended values; the plot
// (gnuplot) has doubles only.
std::string values_plottable(section_load& l) {
  for (int i = 0; i < merge_curves_per_group; ++i) {
    for (const report_row& row : l.s.curves[i]) {
      std::string note =
          report_unshowable_note(l.s.group.curve_names[i], row.x, row.x_value, row.y, row.y_value);
      if (!note.empty()) return note;
    }
  }
  return {};
}

// The output is there, holds the rows the merge writes, and is the worst
// case of its curves.
std::string output_agrees(section_load& l) {
  report_section& s = l.s;
  const std::string& name = s.group.output_name;
  std::string problem =
      load_rows(l.folder, name, output_file, "output", l.rows, s.output, s.stop, s.files);
  if (!s.stop.empty()) return {};
  if (problem.empty() && static_cast<int>(s.output.size()) < l.rows)
    problem = short_note(output_file, name, s.output.size(), l.rows);
  if (problem.empty()) {
    problem = report_check_output(s.curves, s.worst, s.output, l.rows);
    if (!problem.empty()) problem = "Output " + name + " disagrees with its curves: " + problem;
  }
  return problem.empty() ? problem : problem + " Run the merge again to make it.";
}

// The checks in the order they are judged: the order the merge meets what
// stops it (the list, opening the four curves, then a row at a time the
// first row whose X texts differ, else the curve it runs out of first),
// then what the report needs of the values, then the output the merge
// wrote. The first that fails gives the section's note.
constexpr section_check section_checks[] = {names_complete,     curves_read,      x_texts_agree,
                                            curves_long_enough, values_plottable, output_agrees};

}  // namespace

report_section report_load_section(const std::string& folder, const report_group& group, int rows) {
  report_section s;
  s.group = group;
  const std::string suffix = std::string(merge_output_mark) + merge_extension;
  s.title = group.output_name.substr(0, group.output_name.size() - suffix.size());
  if (s.title.empty()) s.title = group.output_name;
  section_load load{folder, rows, s};
  for (const section_check& check : section_checks) {
    s.note = check(load);
    if (!s.note.empty() || !s.stop.empty()) break;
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
