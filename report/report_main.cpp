// Sections: the command line; the checks that stop the command; the run,
// which reads, checks and draws one group after another and writes the page
// as it goes, drawing the plots of several groups in one gnuplot run; the
// page put in place.
#include "report/report_main.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/decimal_scan.h"
#include "curves/curve_set.h"
#include "platform/plat_fs.h"
#include "platform/plat_fs_path.h"
#include "platform/plat_paper.h"
#include "platform/plat_process.h"
#include "platform/plat_sha256.h"
#include "platform/plat_words.h"
#include "base/merge_rules.h"
#include "base/command_options.h"
#include "curves/curve_unit.h"
#include "platform/plat_whole_file.h"
#include "report/report_correct.h"
#include "report/report_envelope.h"
#include "report/report_files.h"
#include "report/report_html.h"
#include "report/report_info.h"
#include "report/report_library.h"
#include "report/report_pdf.h"
#include "report/report_peaks.h"
#include "report/report_plot.h"
#include "report/report_table.h"
#include "report/report_text.h"
#include "base/printable.h"

namespace {

constexpr size_t plots_per_run = 25;  // sections (at most) drawn by one gnuplot run
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;
constexpr int exit_fails = 3;       // the page was written; some group fails its limit
constexpr int exit_not_judged = 4;  // the page was written; some group is not shown or incomplete

const char* const usage =
    "usage: wcmerge report LIST.CSV|--curves A [B ...] [--trace N[,N...]] [--skip N] [--columns "
    "X,Y] "
    "[--sep C] [--decimal-comma] [--verbose] [--limit LIMIT.CSV[:trace=N]]... [--output "
    "REPORT.html] "
    "[--x-unit UNIT] [--y-unit UNIT] [--peaks N] [--peak-window W] [--pdf] [--factor FILE] "
    "[--paper a4|letter] [--gain FILE] [--to-dbuv] [--title TEXT] [--info FILE] [--label "
    "TEXT]...; wcmerge report "
    "--limits";

// The text of --help: a format whose two %s are the system's words on
// what the report needs and on --pdf (platform/plat_words_*.cpp).
const char* const help_text =
    R"(Usage: wcmerge report LIST.CSV [--limit LIMIT.CSV] [--output REPORT.html]
                      [--x-unit UNIT] [--y-unit UNIT] [--peaks N]
                      [--peak-window W] [--pdf]
       wcmerge report --curves A [B ...] [--trace N[,N...]] [--skip N] [--columns X,Y]
                      [--sep C] [--decimal-comma] [--verbose]
                      [the options above]
       wcmerge report --limits

Writes an HTML page of a merge: for each group of four in LIST.CSV a plot of
its curves and worst case, how many rows each curve supplied, its peaks
(with a limit, those closest to it) and a result: pass, fail, or incomplete
when a curve has rows beyond the 1,801 the merge reads; and the files read,
with their SHA-256. Curves and outputs are found in the list's folder;
nothing is changed. %s

  --limit LIMIT.CSV     the limit line: one X,level row per line, X above
                        zero and never falling (# starts a comment line,
                        "# name: TEXT" names the limit; a first line without
                        digits is a header giving the units, e.g. MHz,dBuV/m)
  --limit NAME          a shipped limit, e.g. cispr32-b-cond-qp or
                        fcc15-b-rad-3m (a file of that name is read first)
                        --limit may be given more than once: each limit
                        judges the curves in a section of its own, with its
                        verdict and worst margin in the summary
  --limit L:trace=N     with --curves, limit L judges trace N; without it, a
                        limit's "# detector: QP|AV|PK" line takes the first
                        trace whose file states that detector, else --trace
  --limits              list the shipped limits with their sources and stop
  --label TEXT          names the positions: the first --label curve 1 (A),
                        the next curve 2, ... ("H 1 m"); in the legend and the
                        tables (default with --curves: the trace's name where
                        the file gives one)
  --table FILE.csv      also write each section's final table (frequency,
                        reading, correction, level, limit, margin, detector,
                        position) as CSV, written whole or not at all
  --title TEXT          the page's heading (default: Worst case of <list>)
  --info FILE           the test record shown at the top: "key: value" lines
                        (EUT, model, serial, standard, test site, operator,
                        temperature, notes; any keys, in the order written)
  --factor FILE         add FILE's X,dB rows (antenna factor, cable loss; linear
                        in log X between rows, a "MHz,dB/m" header optional)
                        to every curve before the worst case; repeatable
  --gain FILE           subtract FILE's X,dB rows likewise (a preamplifier)
  --to-dbuv             the readings are in dBm: +107 dB makes them dBuV (50 ohms)
  --x-unit UNIT         the unit of X, e.g. MHz (default: what the curve files
                        state with --curves, else the limit's header; with
                        Hz, kHz, MHz or GHz the ticks read 30 MHz, 1 GHz)
  --y-unit UNIT         the unit of Y, e.g. dBuV/m (default: likewise)
  --peaks N             the peaks listed per group (default 10): with a limit
                        those of smallest margin, without the highest
  --peak-window W       a peak is a row higher than every row within W
                        decades of it (default 1/100)
  -o, --output REPORT.html
                        the page to write (default: <list name>-report.html
                        next to the list)
%s  --paper a4|letter     the printed page's size (default: the locale's paper,
                        LC_PAPER; A4 where it says none)
  --curves A [B ...]    one group of curve files (one or more, up to the next
                        option) in any layout that wcmerge envelope reads,
                        instead of a list; the worst case is made on A's X
                        values (units from the files)
  --trace N[,N...]      the trace of each curve file to read (default 1);
                        several: a section per trace, or with limits that
                        name no trace, the limits take them in turn
  --skip N              with --curves, where a file's layout cannot be found
  --columns X,Y         from it: N lines come before the data; X and Y are
  --sep C               in these columns, from 1 (2,1 for files that write
  --decimal-comma       the level first); the cells are separated by C (one
                        character, tab or space); ',' is the decimal point.
                        --x-unit and --y-unit also give the units of curve
                        files that state none (Hz, kHz, MHz, GHz; dBuV, ...)
  --verbose             with --curves, say on standard error what was found
                        in each file and the options that read it the same way
  -h, --help            show this text
  --                    the arguments that follow are not options

An option's value follows it (--title TEXT) or an equals sign
(--title=TEXT). Each option that takes one value may be given once;
--limit, --label, --factor and --gain may be repeated.

Exit status (the page is written with 0, 3 and 4):
  0  every group passes its limits (without a limit: every group was read
     whole and shown)
  1  an error; one line on standard error says what
  2  the command line was wrong
  3  some group fails a limit (an incomplete one too, where the rows read
     are over it)
  4  some group could not be judged: not shown (a note says why) or
     incomplete (rows the merge did not read); 3 wins where both hold
)";

struct command_line {
  bool help = false;                     // --help or -h
  bool list_limits = false;              // --limits
  bool pdf = false;                      // --pdf
  std::vector<std::string> curve_paths;  // --curves (one or more); empty without
  int trace = 1;                         // --trace: the first
  std::vector<int> traces = {1};         // --trace 1,2: all, in order
  curve_read_options read;  // --skip, --columns, --sep, --decimal-comma (with --curves)
  bool read_given = false;  // one of those was given
  bool verbose = false;     // --verbose (with --curves)
  std::string list_path;
  std::vector<std::string> limit_args;                   // --limit, as given (":trace=N" too)
  std::vector<std::pair<std::string, int>> corrections;  // --factor (+1), --gain (-1)
  bool to_dbuv = false;                                  // --to-dbuv
  std::string output_path;                               // "" for the default
  std::string info_path;                                 // --info; "" without
  std::string table_path;                                // --table; "" without
  std::string title;                                     // --title; "" without
  std::vector<std::string> labels;                       // --label, curve 1 first
  std::string x_unit;                                    // "" when not given
  std::string y_unit;
  int peaks = report_default_peaks;                      // --peaks
  long double peak_window = report_default_peak_window;  // --peak-window, in decades
  plat_paper paper = plat_paper_a4;                      // --paper, else the locale's
  bool paper_given = false;                              // --paper was given
};

// A whole number from 1 to 1000.
bool parse_count(std::string_view text, int& count) {
  int v = 0;
  auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (problem != std::errc() || end != text.data() + text.size() || v < 1 || v > 1000) return false;
  count = v;
  return true;
}

// A fraction of a decade above 0 and at most 1: "0.01" or "1/100".
bool parse_window(std::string_view text, long double& window) {
  auto number = [](std::string_view t, double& v) {
    auto [end, problem] = std::from_chars(t.data(), t.data() + t.size(), v);
    return problem == std::errc() && end == t.data() + t.size() && std::isfinite(v);
  };
  double top = 0, bottom = 1;
  const size_t slash = text.find('/');
  if (!number(text.substr(0, slash), top)) return false;
  if (slash != std::string_view::npos && !number(text.substr(slash + 1), bottom)) return false;
  if (!(bottom > 0) || !(top / bottom > 0) || top / bottom > 1) return false;
  window = static_cast<long double>(top) / static_cast<long double>(bottom);
  return true;
}

// One error, its first line after the command's name; every line shown as
// a terminal may take it (file names and gnuplot's words are not trusted).
int fail(int status, const std::string& message) {
  std::string_view rest = message;
  const char* lead = "wcmerge report: ";
  for (;;) {
    const size_t end = rest.find('\n');
    std::fprintf(stderr, "%s%s\n", lead, diagnostic_printable(rest.substr(0, end)).c_str());
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
    lead = "";
  }
  return status;
}

// ---- The command line ----

// The options, in the order of their specs below.
enum option_index {
  opt_help,
  opt_pdf,
  opt_to_dbuv,
  opt_limits,
  opt_decimal_comma,
  opt_verbose,
  opt_curves,
  opt_label,
  opt_factor,
  opt_gain,
  opt_limit,
  opt_skip,
  opt_columns,
  opt_sep,
  opt_trace,
  opt_peaks,
  opt_peak_window,
  opt_output,
  opt_info,
  opt_table,
  opt_title,
  opt_x_unit,
  opt_y_unit,
  opt_paper
};
constexpr command_option_spec option_specs[] = {
    {"-h,--help"},
    {"--pdf"},
    {"--to-dbuv"},
    {"--limits"},
    {"--decimal-comma"},
    {"--verbose"},
    {"--curves", command_option_kind::files, "one or more curve files"},
    {"--label", command_option_kind::repeated, "a text"},
    {"--factor", command_option_kind::repeated, "a file name"},
    {"--gain", command_option_kind::repeated, "a file name"},
    {"--limit", command_option_kind::repeated, "a file name"},
    {"--skip", command_option_kind::once},
    {"--columns", command_option_kind::once},
    {"--sep", command_option_kind::once},
    {"--trace", command_option_kind::once},
    {"--peaks", command_option_kind::once},
    {"--peak-window", command_option_kind::once},
    {"-o,--output", command_option_kind::once, "a file name"},
    {"--info", command_option_kind::once, "a file name"},
    {"--table", command_option_kind::once, "a file name"},
    {"--title", command_option_kind::once, "a text"},
    {"--x-unit", command_option_kind::once, "a unit"},
    {"--y-unit", command_option_kind::once, "a unit"},
    {"--paper", command_option_kind::once, "a4 or letter"},
};

bool parse(int argc, char** argv, command_line& cl, std::string& error) {
  std::vector<command_option_given> given;
  if (!command_options_read(argc, argv, option_specs, given, error)) return false;
  for (const command_option_given& g : given) {
    const std::string_view value = g.value;
    switch (g.option) {
      case -1:
        if (!cl.list_path.empty()) {
          error = "more than one list file";
          return false;
        }
        cl.list_path = value;
        break;
      case opt_help:
        cl.help = true;
        break;
      case opt_pdf:
        cl.pdf = true;
        break;
      case opt_to_dbuv:
        cl.to_dbuv = true;
        break;
      case opt_limits:
        cl.list_limits = true;
        break;
      case opt_decimal_comma:
      case opt_verbose:
        (g.option == opt_verbose ? cl.verbose : cl.read.decimal_comma) = true;
        cl.read_given = true;
        break;
      case opt_curves:
        cl.curve_paths.emplace_back(value);
        break;
      case opt_label:
        cl.labels.emplace_back(value);
        break;
      case opt_factor:
      case opt_gain:
        cl.corrections.emplace_back(std::string(value), g.option == opt_factor ? 1 : -1);
        break;
      case opt_limit:
        cl.limit_args.emplace_back(value);
        break;
      case opt_skip: {
        cl.read_given = true;
        long skip = 0;
        auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), skip);
        if (value.empty() || value[0] == '-' || problem != std::errc() ||
            end != value.data() + value.size()) {
          error = "--skip needs a number of lines from 0, not " + std::string(value);
          return false;
        }
        cl.read.skip = skip;
        break;
      }
      case opt_columns:
        cl.read_given = true;
        if (!curve_parse_columns(value, cl.read.x_column, cl.read.y_column)) {
          error = "--columns needs two different column numbers from 1, X first (2,1), not " +
                  std::string(value);
          return false;
        }
        break;
      case opt_sep:
        cl.read_given = true;
        if (!curve_parse_separator(value, cl.read.separator)) {
          error = "--sep needs one character, tab or space, not " + std::string(value);
          return false;
        }
        break;
      case opt_trace:
        // One trace, or several: "1,2".
        cl.traces.clear();
        for (size_t start = 0; start <= value.size();) {
          const size_t comma = std::min(value.find(',', start), value.size());
          int n = 0;
          auto [end, problem] = std::from_chars(value.data() + start, value.data() + comma, n);
          if (problem != std::errc() || end != value.data() + comma || n < 1) {
            error = "--trace needs a whole number from 1 up, or several with commas (1,2)";
            return false;
          }
          cl.traces.push_back(n);
          start = comma + 1;
        }
        cl.trace = cl.traces.front();
        break;
      case opt_peaks:
        if (!parse_count(value, cl.peaks)) {
          error = "--peaks needs a whole number from 1 to 1000, not " + std::string(value);
          return false;
        }
        break;
      case opt_peak_window:
        if (!parse_window(value, cl.peak_window)) {
          error =
              "--peak-window needs a fraction of a decade above 0 and at most 1 (0.01 or 1/100), "
              "not " +
              std::string(value);
          return false;
        }
        break;
      case opt_paper:
        if (value == "a4" || value == "A4") {
          cl.paper = plat_paper_a4;
        } else if (value == "letter" || value == "Letter") {
          cl.paper = plat_paper_letter;
        } else {
          error = "--paper needs a4 or letter, not " + std::string(value);
          return false;
        }
        cl.paper_given = true;
        break;
      default: {
        std::string* field = g.option == opt_output   ? &cl.output_path
                             : g.option == opt_info   ? &cl.info_path
                             : g.option == opt_table  ? &cl.table_path
                             : g.option == opt_title  ? &cl.title
                             : g.option == opt_x_unit ? &cl.x_unit
                                                      : &cl.y_unit;
        *field = value;
      }
    }
  }
  const bool curves = !cl.curve_paths.empty();
  const size_t curve_count = curves ? cl.curve_paths.size() : merge_curves_per_group;
  if (cl.labels.size() > curve_count) {
    error = curves ? "--label names each curve given once: " + std::to_string(cl.labels.size()) +
                         " labels for " + std::to_string(curve_count) +
                         (curve_count == 1 ? " curve" : " curves")
                   : "--label names the four curves of a group, not more";
    return false;
  }
  if (curves && !cl.list_path.empty()) {
    error = "a list file and --curves cannot both be given";
    return false;
  }
  if (cl.read_given && !curves && !cl.help) {
    error = "--skip, --columns, --sep, --decimal-comma and --verbose go with --curves";
    return false;
  }
  if (cl.read.decimal_comma && cl.read.separator == ',') {
    error = "--decimal-comma needs a separator other than ','";
    return false;
  }
  if (cl.list_path.empty() && !curves && !cl.help && !cl.list_limits) {
    error = "no list file";
    return false;
  }
  return true;
}

// One --limit: the file, its line, and the trace it judges.
struct judge {
  std::string argument;  // as given, less ":trace=N"
  std::string path;      // the file read (a shipped limit's full path)
  std::string text;      // its bytes, for the record
  report_limit limit;
  std::string shown;  // what the page calls it: its "# name:", else its file name
  int trace = 0;      // ":trace=N"; 0: the trace its detector names, else --trace
};

// Splits "FILE:trace=N" (false for a bad N).
bool split_trace(const std::string& argument, judge& j) {
  j.argument = argument;
  const size_t at = argument.rfind(":trace=");
  if (at == std::string::npos) return true;
  j.argument = argument.substr(0, at);
  const std::string_view n = std::string_view(argument).substr(at + 7);
  auto [end, problem] = std::from_chars(n.data(), n.data() + n.size(), j.trace);
  return problem == std::errc() && end == n.data() + n.size() && j.trace >= 1;
}

// A detector as curve files state it ("Quasi-Peak", "QP", "Average",
// "CISPR Avg", "Pos Peak", "MaxPeak") as QP, AV or PK; "" when not known.
std::string detector_word(std::string_view stated) {
  std::string lower;
  for (char c : stated) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower.find("quasi") != std::string::npos || lower == "qp") return "QP";
  if (lower.find("av") != std::string::npos || lower.find("rms") != std::string::npos) return "AV";
  if (lower.find("peak") != std::string::npos || lower == "pk" || lower.find("max") == 0)
    return "PK";
  return {};
}

// The first trace of `path` whose stated detector is `detector` (QP, AV,
// PK); 0 when none says so. `stated` gets each trace's detector word.
int trace_of_detector(const std::string& path, const std::string& detector,
                      const curve_read_options& read, std::vector<std::string>& stated) {
  stated.clear();
  for (int trace = 1; trace <= 16; ++trace) {
    curve_reader reader;
    reader.options = read;
    if (!curve_reader_open(reader, path, trace)) break;
    stated.push_back(detector_word(reader.layout.detector));
    if (!detector.empty() && stated.back() == detector) return trace;
  }
  return 0;
}

// Puts a limit's X in the curves' unit where both are frequency units
// (a shipped limit in MHz judges curves in Hz).
void limit_to_unit(report_limit& limit, const std::string& unit) {
  int from = 0, to = 0;
  if (!curve_x_unit(limit.x_unit, from) || !curve_x_unit(unit, to) || from == to) return;
  // By an exact power of ten, multiplied or divided, so each X rounds once.
  const int shift = from - to;
  const long double power = decimal_exact_powers[shift >= 0 ? shift : -shift];
  for (report_limit_point& p : limit.points) p.x = shift >= 0 ? p.x * power : p.x / power;
  limit.x_unit = unit;
}

// The command as typed: "wcmerge report" and the arguments, each in single
// quotes where a shell would need them.
std::string command_text(int argc, char** argv) {
  std::string text = "wcmerge report";
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    const bool plain = !a.empty() && a.find_first_not_of(
                                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "0123456789-_./=:,+@%") == std::string_view::npos;
    text += ' ';
    if (plain) {
      text += a;
      continue;
    }
    text += '\'';
    for (char c : a) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += '\'';
  }
  return text;
}

// <list name>-report.html in the list's folder.
std::string default_output(const std::string& list_path) {
  const std::filesystem::path p = plat_fs_path(list_path);
  return plat_fs_text(p.parent_path() / plat_fs_path(plat_fs_text(p.stem()) + "-report.html"));
}

// True when `path` is one of the files the report reads, or names one when
// letter case is ignored (a new file there would hide it from the merge).
bool is_input(const std::string& path, const command_line& cl, const std::vector<judge>& judges,
              const std::vector<report_group>& groups, const std::string& folder) {
  std::error_code e;
  const std::string found = report_find_file(report_folder_of(path), report_base_name(path));
  if (found.empty()) return false;  // nothing there, under any letter case
  auto same = [&](const std::string& other) {
    const std::filesystem::path o = plat_fs_path(other);
    return !other.empty() &&
           (std::filesystem::equivalent(plat_fs_path(path), o, e) ||
            (!found.empty() && std::filesystem::equivalent(plat_fs_path(found), o, e)));
  };
  if (same(cl.list_path)) return true;
  for (const judge& j : judges)
    if (same(j.path)) return true;
  if (same(cl.info_path)) return true;
  for (const auto& c : cl.corrections)
    if (same(c.first)) return true;
  for (const std::string& curve : cl.curve_paths)
    if (same(curve)) return true;
  for (const report_group& g : groups) {
    if (same(report_find_file(folder, g.output_name))) return true;
    for (const std::string& name : g.curve_names)
      if (same(report_find_file(folder, name))) return true;
  }
  return false;
}

// Where the page goes, or "" after saying why it must not be written.
std::string page_target(const std::string& output, const command_line& cl,
                        const std::vector<judge>& judges, const std::vector<report_group>& groups,
                        const std::string& folder) {
  if (is_input(output, cl, judges, groups, folder)) {
    fail(exit_failed, "the report would replace " + output + ", which it reads");
    return {};
  }
  std::string reason;
  const std::string target = report_output_target(output, folder, reason);
  if (target.empty()) fail(exit_failed, "cannot write the report " + output + ": " + reason);
  return target;
}

// The shipped limits, one per entry: its name for --limit, detector and
// title, then its source. False after saying why when there are none.
int list_limits() {
  const std::string folder = report_library_folder(plat_exe_path());
  if (folder.empty()) return fail(exit_failed, "no shipped limits were found");
  std::string text = "Shipped limits in " + folder + " (--limit NAME):\n";
  for (const std::string& name : report_library_names(folder)) {
    const std::string path = plat_fs_text(plat_fs_path(folder) / (name + ".csv"));
    std::string file_text, error;
    report_limit limit;
    if (report_read_file(path, file_text, error) != report_read_ok ||
        !report_parse_limit(file_text, limit, error))
      return fail(exit_failed, "limit file " + path + ", " + error);
    std::string line = name;
    line.resize(std::max<size_t>(line.size() + 2, 24), ' ');
    line += (limit.detector.empty() ? std::string("--") : limit.detector) + "  " + limit.name;
    text += diagnostic_printable(line) + "\n";
    if (!limit.source.empty())
      text += std::string(28, ' ') + diagnostic_printable(limit.source) + "\n";
  }
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  return fail(exit_failed, "cannot write to standard output");
}

// Writes `bytes` to a temporary beside `target`, synced and renamed over
// it; false with `error` (the target then as it was).
bool write_whole(const std::string& target, std::string_view bytes, std::string& error) {
  plat_whole_temp temp;
  plat_fs_code code = plat_whole_create(report_folder_of(target), report_base_name(target), temp);
  if (code == plat_fs_ok) code = plat_whole_write(temp, bytes);
  if (code == plat_fs_ok) code = plat_whole_commit(temp, target);
  if (code == plat_fs_ok) return true;
  error = plat_whole_error_text(plat_whole_last_error());
  plat_whole_discard(temp);
  return false;
}

// ---- The run ----

// A group's section waiting for its plot.
struct pending_section {
  std::string output_name;  // names the group in messages (with --curves its title)
  bool plotted = false;     // it has a plot (no note)
  std::string before;       // the section's HTML up to its plot
  std::string after;        // and from there on
};

// The page being written and the groups not yet drawn.
struct run_state {
  const report_limit* limit = nullptr;  // null without a limit
  std::string plot_folder;              // where the plot scripts are written
  report_page_file page;
  std::vector<pending_section> pending;  // in list order
  std::string scripts;                   // the plot scripts of the pending sections
  std::vector<std::string> id_prefixes;  // one per plotted pending section
};

// Stops the run: the page's files go; `message` ("" when already said) is the line.
int stop(run_state& run, const std::string& message) {
  report_page_discard(run.page);
  return message.empty() ? exit_failed : fail(exit_failed, message);
}

// Draws the pending sections' plots in one gnuplot run and writes the
// sections out. False after saying why when gnuplot fails.
bool draw_pending(run_state& run) {
  std::vector<std::string> svgs;
  if (!run.id_prefixes.empty()) {
    size_t failed = 0;
    std::string error;
    report_plot_code code =
        report_plot_run(run.scripts, run.id_prefixes, run.plot_folder, svgs, failed, error);
    if (code != report_plot_ok) {
      std::string name;
      for (const pending_section& p : run.pending)
        if (p.plotted && failed-- == 0) {
          name = p.output_name;
          break;
        }
      if (code == report_plot_no_gnuplot)
        stop(run, plat_words_here.gnuplot_missing);
      else if (code == report_plot_timed_out)
        stop(run, "gnuplot did not finish within " + std::to_string(report_gnuplot_timeout_s()) +
                      " s (drawing " + name +
                      ") and was stopped (WCMERGE_GNUPLOT_TIMEOUT_S sets the limit)");
      else
        stop(run, "gnuplot failed on " + name + ":\n" + error);
      return false;
    }
  }
  size_t next = 0;
  for (const pending_section& p : run.pending) {
    report_page_section(run.page, p.before);
    if (p.plotted) report_page_section(run.page, svgs[next++]);
    report_page_section(run.page, p.after);
  }
  run.pending.clear();
  run.scripts.clear();
  run.id_prefixes.clear();
  return true;
}

// The status of a run whose page was written: a group over its limit
// outweighs a group that could not be judged (its verdict is known).
int verdict_status(const report_tally& tally, bool over_where_read) {
  if (tally.fail > 0 || over_where_read) return exit_fails;
  if (tally.incomplete > 0 || tally.not_shown > 0) return exit_not_judged;
  return 0;
}

}  // namespace

int report_main(int argc, char** argv) {
  command_line cl;
  std::string error;
  if (!parse(argc, argv, cl, error)) return fail(exit_usage, error + "; " + usage);
  if (cl.help) {
    std::printf(help_text, plat_words_here.report_needs, plat_words_here.pdf_help);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    return fail(exit_failed, "cannot write to standard output");
  }

  if (cl.list_limits) return list_limits();
  if (!cl.paper_given) cl.paper = plat_paper_here();

  // ---- The checks that stop the command ----
  // The page records every file's SHA-256: without the system's library
  // there would be no record to trust.
  if (plat_sha256("").empty())
    return fail(
        exit_failed,
        "the system's SHA-256 cannot be used (libcrypto, package libssl3, cannot be loaded)");
  const bool curves_mode = !cl.curve_paths.empty();
  std::string list_text;
  if (!curves_mode && report_read_file(cl.list_path, list_text, error) != report_read_ok)
    return fail(exit_failed, "cannot read the list file " + cl.list_path + ": " + error);
  std::vector<judge> judges;
  for (const std::string& argument : cl.limit_args) {
    judge j;
    if (!split_trace(argument, j))
      return fail(exit_usage, "--limit FILE:trace=N needs a whole number N from 1, not " +
                                  argument + "; " + usage);
    if (j.trace > 0 && !curves_mode)
      return fail(exit_usage, "--limit FILE:trace=N goes with --curves; " + std::string(usage));
    j.path = report_limit_path(j.argument, plat_exe_path(), error);
    if (j.path.empty()) return fail(exit_failed, error);
    if (report_read_file(j.path, j.text, error) != report_read_ok)
      return fail(exit_failed, "cannot read the limit file " + j.path + ": " + error);
    if (!report_parse_limit(j.text, j.limit, error))
      return fail(exit_failed, "limit file " + j.path + ", " + error);
    j.shown = j.limit.name.empty() ? report_base_name(j.path) : j.limit.name;
    judges.push_back(std::move(j));
  }
  const report_limit no_limit;
  const report_limit& limit = judges.empty() ? no_limit : judges.front().limit;
  std::string info_text;
  std::vector<std::pair<std::string, std::string>> info;
  if (!cl.info_path.empty()) {
    if (report_read_file(cl.info_path, info_text, error) != report_read_ok)
      return fail(exit_failed, "cannot read the test record " + cl.info_path + ": " + error);
    if (!report_parse_info(info_text, info, error))
      return fail(exit_failed, "test record " + cl.info_path + ", " + error);
  }
  std::vector<curve_correction> corrections;
  std::vector<std::string> correction_texts;
  for (const auto& [path, sign] : cl.corrections) {
    const char* what = sign > 0 ? "factor" : "gain";
    std::string text;
    if (report_read_file(path, text, error) != report_read_ok)
      return fail(exit_failed,
                  std::string("cannot read the ") + what + " file " + path + ": " + error);
    corrections.emplace_back();
    corrections.back().path = path;
    corrections.back().sign = sign;
    if (!curve_parse_correction(text, corrections.back(), error))
      return fail(exit_failed, std::string(what) + " file " + path + ", " + error);
    correction_texts.push_back(std::move(text));
  }
  switch (report_gnuplot_check()) {
    case report_plot_ok:
      break;
    case report_plot_timed_out:
      return fail(exit_failed, "gnuplot did not answer \"gnuplot --version\" within " +
                                   std::to_string(report_gnuplot_timeout_s()) +
                                   " s and was stopped (WCMERGE_GNUPLOT_TIMEOUT_S sets the limit)");
    default:
      return fail(exit_failed, plat_words_here.gnuplot_missing);
  }

  // With --curves, the one group is read first, once per trace a limit
  // judges: its files may state the units, and their traces' detectors.
  std::vector<std::string> remarks;               // lines under the limits on the page
  std::map<int, report_section> curves_sections;  // by trace
  std::string file_x_unit, file_y_unit, file_y_source;
  if (curves_mode) {
    // --x-unit and --y-unit are also the units of files that state none.
    curve_read_options read = cl.read;
    read.x_unit = cl.x_unit;
    read.y_unit = cl.y_unit;
    // The detector each trace of the first file states (QP, AV, PK, or "").
    std::vector<std::string> stated, scratch;
    if (!judges.empty()) trace_of_detector(cl.curve_paths[0], "", read, stated);
    size_t next_trace = 0;
    for (judge& j : judges) {
      if (j.trace > 0) continue;
      j.trace = trace_of_detector(cl.curve_paths[0], j.limit.detector, read, scratch);
      // Limits that name no trace and no detector found take the traces of
      // --trace in turn.
      if (j.trace == 0) j.trace = cl.traces[std::min(next_trace++, cl.traces.size() - 1)];
    }
    // Limits of different detectors on one trace: a pre-scan, judged on its
    // peak (or unstated) detector against each.
    std::string on_one;
    for (const judge& j : judges)
      for (const judge& k : judges)
        if (&j < &k && j.trace == k.trace && j.limit.detector != k.limit.detector &&
            !j.limit.detector.empty() && !k.limit.detector.empty() &&
            (j.trace > static_cast<int>(stated.size()) || stated[j.trace - 1] == "PK" ||
             stated[j.trace - 1].empty()) &&
            on_one.empty())
          on_one = j.limit.detector + " and " + k.limit.detector;
    if (!on_one.empty()) remarks.push_back("pre-scan: peak against " + on_one);
    std::vector<int> traces = judges.empty() ? cl.traces : std::vector<int>{};
    for (const judge& j : judges) traces.push_back(j.trace);
    for (int trace : traces) {
      if (curves_sections.count(trace)) continue;
      std::vector<std::string> found;
      std::string x_unit_here, y_unit_here, y_source_here;
      report_section& section = curves_sections[trace];
      section = report_load_curve_files(cl.curve_paths, trace, read, x_unit_here, y_unit_here,
                                        y_source_here, found);
      if (cl.verbose)
        for (const std::string& line : found)
          std::fprintf(stderr, "wcmerge report: %s\n", diagnostic_printable(line).c_str());
      if (!section.stop.empty()) return fail(exit_failed, section.stop);
      if (file_x_unit.empty()) file_x_unit = x_unit_here;
      if (file_y_unit.empty()) {
        file_y_unit = y_unit_here;
        file_y_source = y_source_here;
      }
    }
  } else if (judges.size() > 1) {
    for (const judge& j : judges)
      for (const judge& k : judges)
        if (&j < &k && !j.limit.detector.empty() && !k.limit.detector.empty() &&
            j.limit.detector != k.limit.detector && remarks.empty())
          remarks.push_back("pre-scan: the merged curves against " + j.limit.detector + " and " +
                            k.limit.detector);
  }
  const std::string curves_title =
      curves_sections.empty() ? std::string() : curves_sections.begin()->second.title;
  // The readings' units, and the corrections' X put in the curves' unit.
  const std::string x_unit = !cl.x_unit.empty()     ? cl.x_unit
                             : !file_x_unit.empty() ? file_x_unit
                                                    : limit.x_unit;
  const std::string reading_unit = !cl.y_unit.empty() ? cl.y_unit : file_y_unit;
  for (curve_correction& c : corrections) curve_correction_unit(c, x_unit);
  // Only a unit the curve files state (or --x-unit states for them, with
  // --curves) converts a limit; with a list, --x-unit names the axis.
  for (judge& j : judges) limit_to_unit(j.limit, file_x_unit);
  if (cl.to_dbuv && !reading_unit.empty() && !curve_same_y_unit(reading_unit, "dBm"))
    return fail(exit_failed,
                "--to-dbuv takes readings in dBm, but the curves are in " + reading_unit);
  const bool corrected = cl.to_dbuv || !corrections.empty();
  const std::string corrected_unit =
      corrected ? curve_corrected_unit(reading_unit, corrections, cl.to_dbuv) : reading_unit;
  // The pipeline's unit check: the Y unit the curve files state (or --y-unit
  // states for files that state none), corrected, against each limit's.
  if (curves_mode && !file_y_unit.empty()) {
    const std::string judged =
        corrected ? curve_corrected_unit(file_y_unit, corrections, cl.to_dbuv) : file_y_unit;
    const std::string where = corrected ? "the corrected curves" : file_y_source;
    for (const judge& j : judges)
      if (!curve_y_units_agree(judged, j.limit.y_unit))
        return fail(exit_failed,
                    curve_y_unit_refusal(where, judged, "the limit in " + j.path, j.limit.y_unit));
  }
  const std::string& first_input = curves_mode ? cl.curve_paths[0] : cl.list_path;
  const std::string folder = report_folder_of(first_input);
  const std::vector<report_group> groups =
      curves_mode ? std::vector<report_group>{} : report_read_list(list_text);
  const std::string output = cl.output_path.empty() ? default_output(first_input) : cl.output_path;
  if (!cl.table_path.empty() &&
      std::filesystem::absolute(plat_fs_path(cl.table_path)).lexically_normal() ==
          std::filesystem::absolute(plat_fs_path(output)).lexically_normal())
    return fail(exit_failed, "the table and the page cannot both be " + output);
  std::string target = page_target(output, cl, judges, groups, folder);
  if (target.empty()) return exit_failed;

  // ---- The run ----
  run_state run;
  run.plot_folder = report_folder_of(target);
  if (!report_page_open(run.page, target))
    return fail(exit_failed,
                "cannot write the report " + output + ": " + std::strerror(run.page.system_error));
  report_plot_labels labels;
  labels.x_unit = x_unit;
  labels.y_unit = !corrected_unit.empty() ? corrected_unit : limit.y_unit;
  report_run_record record;
  record.made = report_utc_text(std::chrono::system_clock::now());
  record.version = WCMERGE_VERSION;
  record.command_line = command_text(argc, argv);
  if (!curves_mode) record.files.push_back(report_describe_file("list", cl.list_path, list_text));
  for (const judge& j : judges)
    record.files.push_back(report_describe_file("limit", j.path, j.text));
  if (!cl.info_path.empty())
    record.files.push_back(report_describe_file("test record", cl.info_path, info_text));
  record.info = std::move(info);
  record.title = cl.title;
  // The printed page's size, where a PDF is printed or a paper was asked for.
  if (cl.pdf || cl.paper_given) record.paper = cl.paper == plat_paper_letter ? "letter" : "A4";
  record.remarks = remarks;
  for (size_t i = 0; i < corrections.size(); ++i)
    record.files.push_back(report_describe_file(corrections[i].sign > 0 ? "factor" : "gain",
                                                corrections[i].path, correction_texts[i]));
  record.corrections = report_corrections_text(corrections, cl.to_dbuv, corrected_unit);
  // The limits, each with the detector and trace it judges.
  std::string limit_files, limit_names;
  for (const judge& j : judges) {
    const std::string sep = limit_files.empty() ? "" : "; ";
    limit_files += sep + report_base_name(j.path);
    std::string name = j.shown;
    if (!j.limit.detector.empty() && judges.size() > 1) name += " [" + j.limit.detector + "]";
    if (curves_mode && judges.size() > 1) name += " on trace " + std::to_string(j.trace);
    limit_names += sep + name;
  }
  report_page_head(
      run.page, report_html_start(curves_mode ? curves_title : report_base_name(cl.list_path),
                                  limit_files, limit_names, labels.x_unit, labels.y_unit, record));
  report_table_units table_units;
  table_units.x = labels.x_unit;
  table_units.level = labels.y_unit;
  table_units.reading = reading_unit;
  report_tally tally;
  bool over_where_read = false;  // an incomplete group is over the limit in the rows read
  std::string table_csv = report_csv_header();  // --table's bytes
  const size_t group_count = curves_mode ? 1 : groups.size();
  // One section per group and limit (one per group without a limit).
  // Without a limit, with --curves, one section per trace of --trace.
  const size_t per_group = !judges.empty() ? judges.size() : curves_mode ? cl.traces.size() : 1;
  size_t shown = 0;  // sections so far, for the page's ids
  for (size_t i = 0; i < group_count; ++i) {
    report_section loaded;
    if (!curves_mode) loaded = report_load_section(folder, groups[i], merge_rows_per_curve);
    for (size_t k = 0; k < per_group; ++k, ++shown) {
      const judge* j = judges.empty() ? nullptr : &judges[k];
      run.limit = j ? &j->limit : nullptr;
      labels.limit_name = j ? j->shown : "";
      labels.other_limits.clear();
      for (const judge& other : judges)
        if (&other != j) labels.other_limits.emplace_back(&other.limit, other.shown);
      report_section s;
      const int trace = j ? j->trace : curves_mode ? cl.traces[k] : 0;
      if (curves_mode)
        s = curves_sections.at(trace);
      else
        s = k + 1 < per_group ? loaded : std::move(loaded);
      const std::string group_name = s.group.output_name.empty() ? s.title : s.group.output_name;
      s.detector = j ? j->limit.detector : "";
      for (size_t c = 0; c < cl.labels.size(); ++c) s.labels[c] = cl.labels[c];
      if (judges.size() > 1) {
        s.title += " against " + j->shown;
        if (curves_mode) s.title += " (trace " + std::to_string(trace) + ")";
      } else if (per_group > 1) {
        s.title += " (trace " + std::to_string(trace) + ")";
      }
      if (!s.stop.empty()) return stop(run, s.stop);
      if (corrected &&
          !report_correct_section(s, corrections, cl.to_dbuv ? curve_dbm_to_dbuv : 0, error))
        return stop(run, error + " (" +
                             (s.group.output_name.empty() ? s.title : s.group.output_name) + ")");
      if (s.note.empty() && run.limit) {
        long double low = 0, high = 0;
        report_x_range(s, low, high);
        if (!report_limit_covers(*run.limit, low, high))
          return stop(run, "the limit in " + j->path + " runs from " +
                               report_short(run.limit->points.front().x) + " to " +
                               report_short(run.limit->points.back().x) +
                               ", which does not cover X " + report_short(low) + " to " +
                               report_short(high) + " of " +
                               (s.group.output_name.empty() ? s.title : s.group.output_name));
        report_apply_limit(s, *run.limit, 1);
      }
      if (s.note.empty())
        s.peaks = report_find_peaks(s.output, run.limit, cl.peak_window, cl.peaks);
      if (s.note.empty() && run.limit)
        table_csv += report_csv_rows(s, group_name, j->shown, s.detector);
      report_page_head(run.page, report_html_summary_row(s, run.limit != nullptr));
      const report_verdict verdict = report_section_verdict(s, run.limit != nullptr);
      report_tally_add(tally, verdict);
      // Incomplete, but over the limit where read: that group fails.
      if (verdict == report_verdict_incomplete && run.limit && !s.closest.empty() &&
          s.closest.front().margin < 0)
        over_where_read = true;
      pending_section p;
      p.output_name = s.group.output_name.empty() ? s.title : s.group.output_name;
      p.plotted = s.note.empty();
      report_html_section(s, shown, run.limit != nullptr, table_units, p.before, p.after);
      if (p.plotted) {
        run.scripts += report_plot_script(s, run.limit, labels);
        run.id_prefixes.push_back("p" + std::to_string(shown + 1) + "-");
      }
      run.pending.push_back(std::move(p));
      if (run.pending.size() >= plots_per_run && !draw_pending(run)) return exit_failed;
    }
  }
  if (!draw_pending(run)) return exit_failed;
  report_page_head(run.page, report_html_summary_end(tally, !judges.empty()));

  // ---- The page ----
  // Looked at again: the target may have changed while the plots were drawn.
  target = page_target(output, cl, judges, groups, folder);
  if (target.empty()) return stop(run, "");
  if (!report_page_commit(run.page, report_html_end(), target))
    return fail(exit_failed,
                "cannot write the report " + output + ": " + std::strerror(run.page.system_error));
  std::printf("%s\n", output.c_str());
  if (!cl.table_path.empty()) {
    std::fflush(stdout);
    const std::string table_target = page_target(cl.table_path, cl, judges, groups, folder);
    if (table_target.empty()) return exit_failed;
    if (!write_whole(table_target, table_csv, error))
      return fail(exit_failed,
                  "the page was written, but not the table " + cl.table_path + ": " + error);
    std::printf("%s\n", cl.table_path.c_str());
  }
  if (cl.pdf) {
    std::fflush(stdout);
    const std::filesystem::path page = plat_fs_path(output);
    const std::string pdf_output =
        plat_fs_text(page.parent_path() / plat_fs_path(plat_fs_text(page.stem()) + ".pdf"));
    const std::string pdf_target = page_target(pdf_output, cl, judges, groups, folder);
    if (pdf_target.empty()) return exit_failed;
    std::string browser;
    switch (report_print_pdf(target, pdf_target, browser, error)) {
      case report_pdf_ok:
        std::printf("%s\n", pdf_output.c_str());
        return verdict_status(tally, over_where_read);
      case report_pdf_no_browser:
        return fail(exit_failed, plat_words_here.pdf_missing);
      case report_pdf_timed_out:
        return fail(exit_failed, "the page was written, but " + browser +
                                     " did not print it within " +
                                     std::to_string(report_pdf_timeout_s) + " s and was stopped");
      default:
        return fail(exit_failed,
                    "the page was written, but not the PDF " + pdf_output + ": " + error);
    }
  }
  return verdict_status(tally, over_where_read);
}
