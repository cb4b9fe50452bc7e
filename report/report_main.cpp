// Sections: the command line; the checks that stop the command; the run.
#include "report/report_main.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "report/report_files.h"
#include "report/report_html.h"
#include "report/report_plot.h"
#include "report/report_text.h"

namespace {

constexpr int closest_rows = 10;  // rows of the margin table
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

const char* const usage = "usage: wcmerge report LIST.CSV [--limit LIMIT.CSV] [--output REPORT.html]";

struct command_line {
  std::string list_path;
  std::string limit_path;   // "" without a limit
  std::string output_path;  // "" for the default
};

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "wcmerge report: %s\n", message.c_str());
  return status;
}

// ---- The command line ----

bool parse(int argc, char** argv, command_line& cl, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    std::string* target = nullptr;
    std::string_view value;
    for (auto [name, field] : {std::pair{std::string_view("--limit"), &cl.limit_path},
                               std::pair{std::string_view("--output"), &cl.output_path}}) {
      if (a == name) {
        if (i + 1 >= argc) {
          error = std::string(name) + " needs a file name";
          return false;
        }
        target = field;
        value = argv[++i];
      } else if (a.size() > name.size() && a.substr(0, name.size() + 1) == std::string(name) + "=") {
        target = field;
        value = a.substr(name.size() + 1);
      }
    }
    if (target) {
      *target = value;
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + std::string(a);
      return false;
    } else if (cl.list_path.empty()) {
      cl.list_path = a;
    } else {
      error = "more than one list file";
      return false;
    }
  }
  if (cl.list_path.empty()) {
    error = "no list file";
    return false;
  }
  return true;
}

// <list name>-report.html in the list's folder.
std::string default_output(const std::string& list_path) {
  std::filesystem::path p(list_path);
  return (p.parent_path() / (p.stem().string() + "-report.html")).string();
}

// True when `path` is one of the files the report reads, or names one when
// letter case is ignored (a new file there would hide it from the merge).
bool is_input(const std::string& path, const command_line& cl, const std::vector<report_group>& groups,
              const std::string& folder) {
  std::error_code e;
  const std::string found = report_find_file(report_folder_of(path), report_base_name(path));
  auto same = [&](const std::string& other) {
    return !other.empty() && (std::filesystem::equivalent(path, other, e) ||
                              (!found.empty() && std::filesystem::equivalent(found, other, e)));
  };
  if (same(cl.list_path) || same(cl.limit_path)) return true;
  for (const report_group& g : groups) {
    if (same(report_find_file(folder, g.output_name))) return true;
    for (const std::string& name : g.curve_names)
      if (same(report_find_file(folder, name))) return true;
  }
  return false;
}

// Where the page goes, or "" after saying why it must not be written.
std::string page_target(const std::string& output, const command_line& cl,
                        const std::vector<report_group>& groups, const std::string& folder) {
  if (is_input(output, cl, groups, folder)) {
    fail(exit_failed, "the report would replace " + output + ", which it reads");
    return {};
  }
  std::string reason;
  const std::string target = report_output_target(output, folder, reason);
  if (target.empty()) fail(exit_failed, "cannot write the report " + output + ": " + reason);
  return target;
}

}  // namespace

int report_main(int argc, char** argv) {
  command_line cl;
  std::string error;
  if (!parse(argc, argv, cl, error)) return fail(exit_usage, error + "; " + usage);

  // ---- The checks that stop the command ----
  std::string list_text;
  if (report_read_file(cl.list_path, list_text, error) != report_read_ok)
    return fail(exit_failed, "cannot read the list file " + cl.list_path + ": " + error);
  report_limit limit;
  if (!cl.limit_path.empty()) {
    std::string limit_text;
    if (report_read_file(cl.limit_path, limit_text, error) != report_read_ok)
      return fail(exit_failed, "cannot read the limit file " + cl.limit_path + ": " + error);
    if (!report_parse_limit(limit_text, limit, error))
      return fail(exit_failed, "limit file " + cl.limit_path + ", " + error);
  }
  if (!report_gnuplot_found())
    return fail(exit_failed, "gnuplot is not installed; install it with: apt-get install gnuplot-nox");

  const std::string folder = report_folder_of(cl.list_path);
  const std::vector<report_group> groups = report_read_list(list_text);
  const std::string output = cl.output_path.empty() ? default_output(cl.list_path) : cl.output_path;
  if (page_target(output, cl, groups, folder).empty()) return exit_failed;

  // ---- The run ----
  report_page page;
  page.list_name = report_base_name(cl.list_path);
  page.limit_name = cl.limit_path.empty() ? "" : report_base_name(cl.limit_path);
  for (const report_group& group : groups) {
    page.sections.push_back(report_load_section(folder, group, report_rows_per_curve));
    if (!page.sections.back().stop.empty()) return fail(exit_failed, page.sections.back().stop);
  }

  for (report_section& s : page.sections) {
    if (!s.note.empty() || cl.limit_path.empty()) continue;
    long double low = 0, high = 0;
    report_x_range(s, low, high);
    if (!report_limit_covers(limit, low, high))
      return fail(exit_failed, "the limit in " + cl.limit_path + " runs from " +
                                   report_short(limit.points.front().x) + " to " +
                                   report_short(limit.points.back().x) + ", which does not cover X " +
                                   report_short(low) + " to " + report_short(high) + " of " +
                                   s.group.output_name);
    report_apply_limit(s, limit, closest_rows);
  }

  for (size_t i = 0; i < page.sections.size(); ++i) {
    const report_section& s = page.sections[i];
    std::string svg;
    if (s.note.empty()) {
      std::string script = report_plot_script(s, cl.limit_path.empty() ? nullptr : &limit);
      report_plot_code code = report_plot_svg(script, "p" + std::to_string(i + 1) + "-", svg, error);
      if (code == report_plot_no_gnuplot)
        return fail(exit_failed, "gnuplot is not installed; install it with: apt-get install gnuplot-nox");
      if (code == report_plot_timed_out)
        return fail(exit_failed, "gnuplot did not finish within " + std::to_string(report_gnuplot_timeout_s()) +
                                     " s on " + s.group.output_name +
                                     " and was stopped (WCMERGE_GNUPLOT_TIMEOUT_S sets the limit)");
      if (code != report_plot_ok)
        return fail(exit_failed, "gnuplot failed on " + s.group.output_name + ":\n" + error);
    }
    page.plots.push_back(svg);
  }

  // Looked at again: the target may have changed while the plots were drawn.
  const std::string target = page_target(output, cl, groups, folder);
  if (target.empty()) return exit_failed;
  if (!report_write_file(target, report_html(page)))
    return fail(exit_failed, "cannot write the report " + output);
  std::printf("%s\n", output.c_str());
  return 0;
}
