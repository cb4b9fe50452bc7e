#include "report/report_plot.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/plat_fs.h"
#include "platform/plat_fs_path.h"
#include "platform/plat_pipe.h"
#include "platform/plat_whole_file.h"
#include "base/merge_rules.h"
#include "report/report_text.h"

namespace {

// The curves' colours, the first four those of a list's positions; more
// curves (--curves) take them in turn.
constexpr int curve_colour_count = 8;
const char* const curve_colours[curve_colour_count] = {"#4e79a7", "#59a14f", "#b07aa1", "#f28e2b",
                                                       "#76b7b2", "#edc948", "#9c755f", "#bab0ac"};
const char* const worst_colour = "#000000";
const char* const limit_colour = "#d62728";
const char* const other_limit_colour = "#e377c2";  // the report's other limits
constexpr int default_timeout_s = 120;
constexpr uint64_t max_output_bytes = 256ull << 20;  // far beyond the pictures of one run

plat_pipe_limits limits() {
  plat_pipe_limits l;
  l.time_ms = static_cast<uint32_t>(report_gnuplot_timeout_s()) * 1000u;
  l.output_bytes = max_output_bytes;
  return l;
}

// A gnuplot single-quoted string: nothing inside is expanded, a quote is doubled.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : report_clean_text(text)) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string number(long double v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.12Lg", v);
  return text;
}

// A datablock named `name` holding x y rows.
void add_block(std::string& script, const char* name,
               const std::vector<report_plot_point>& points) {
  script += std::string("$") + name + " << EOD\n";
  for (const report_plot_point& p : points) script += number(p.x) + " " + number(p.y) + "\n";
  script += "EOD\n";
}

// Tics a reader can use on a log axis: every 1..9 times a power of ten over
// a narrow range, 1, 2 and 5 over a few decades, the decades beyond (every
// n-th decade where there are more than a dozen); each labelled in
// engineering form. None for a range that is no positive finite one.
std::string x_tics(long double low, long double high, const std::string& x_unit) {
  constexpr int most_decades = 12;  // decade tics that fit under one another's labels
  const long double first = std::floor(std::log10(low));
  const long double last = std::ceil(std::log10(high));
  // Finite logarithms of positive doubles lie within +-400: ints from here on.
  if (!(low > 0 && low <= high && std::isfinite(first) && std::isfinite(last) && first >= -400 &&
        last <= 400))
    return {};
  const long double decades = std::log10(high / low);
  std::vector<int> steps = decades <= 1.2L   ? std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}
                           : decades <= 3.5L ? std::vector<int>{1, 2, 5}
                                             : std::vector<int>{1};
  const int from = static_cast<int>(first), to = static_cast<int>(last);
  const int stride = std::max(1, (to - from + most_decades - 1) / most_decades);
  struct tic {
    long double value;
    int step;
  };
  std::vector<tic> chosen;
  for (int e = from; e <= to; ++e) {
    if (e % stride != 0) continue;
    for (int s : steps) {
      long double v = s * std::pow(10.0L, e);
      if (v >= low * (1 - 1e-9L) && v <= high * (1 + 1e-9L)) chosen.push_back({v, s});
    }
  }
  std::string tics;
  for (const tic& t : chosen) {
    if (!tics.empty()) tics += ", ";
    // Over a narrow range with many tics only 1, 2, 3 and 5 are labelled:
    // the others would run into each other.
    const bool labelled = steps.size() < 9 || chosen.size() <= 5 || t.step <= 3 || t.step == 5;
    tics += quoted(labelled ? report_tick_label(t.value, x_unit) : "") + " " + number(t.value);
  }
  return tics.empty() ? std::string() : "set xtics (" + tics + ")\n";
}

// Hertz per unit for the frequency units; 0 for any other unit.
long double hertz_per(const std::string& unit) {
  std::string u;
  for (char c : unit) u += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (u == "hz") return 1;
  if (u == "khz") return 1e3L;
  if (u == "mhz") return 1e6L;
  if (u == "ghz") return 1e9L;
  return 0;
}

// Drops the groups gnuplot opens and closes with nothing inside (a fifth
// of a picture's size, and nothing drawn).
std::string drop_empty_groups(const std::string& svg) {
  std::string out;
  out.reserve(svg.size());
  size_t at = 0;
  for (size_t g = svg.find("<g ", at); g != std::string::npos; g = svg.find("<g ", at)) {
    const size_t open_end = svg.find('>', g);
    if (open_end == std::string::npos) break;
    const std::string_view rest(svg.data() + open_end + 1, svg.size() - open_end - 1);
    const bool empty = svg[open_end - 1] != '/' && rest.substr(0, 6) == "\n</g>\n";
    out.append(svg, at, (empty ? g : open_end + 1) - at);
    at = empty ? open_end + 7 : open_end + 1;
  }
  out.append(svg, at, std::string::npos);
  return out;
}

// Prefixes every id of gnuplot's SVG and every reference to one.
std::string prefix_ids(std::string svg, const std::string& prefix) {
  const char* const marks[] = {"id='", "id=\"", "href='#", "href=\"#", "url(#"};
  for (const char* mark : marks) {
    std::string m = mark;
    for (size_t at = svg.find(m); at != std::string::npos;
         at = svg.find(m, at + m.size() + prefix.size()))
      svg.insert(at + m.size(), prefix);
  }
  return svg;
}

}  // namespace

std::string report_tick_label(long double value, const std::string& x_unit) {
  static const char* const prefixes[] = {"p", "n", "\xc2\xb5", "m", "", "k", "M", "G", "T"};
  constexpr int unprefixed = 4;  // the index of ""
  const long double hz = hertz_per(x_unit);
  if (hz > 0) value *= hz;
  if (!std::isfinite(value)) return report_short(value);  // no power of 1000 to take
  int step = 0;                                           // powers of 1000
  if (value != 0) step = static_cast<int>(std::floor(std::log10(std::fabs(value)) / 3 + 1e-9L));
  step = std::clamp(step, -unprefixed, 8 - unprefixed);
  // Three significant digits are plenty for a tick; below the smallest
  // prefix they are kept as significant digits, not rounded away.
  long double mantissa = value / std::pow(1000.0L, step);
  std::string text;
  if (std::fabs(mantissa) < 1 && mantissa != 0) {
    char digits[48];
    std::snprintf(digits, sizeof digits, "%.3Lg", mantissa);
    text = digits;
  } else {
    text = report_short(std::round(mantissa * 100) / 100);
  }
  if (hz > 0) return text + " " + prefixes[step + unprefixed] + "Hz";
  return text + prefixes[step + unprefixed];
}

std::string report_x_title(const std::string& x_unit) {
  return x_unit.empty() ? "Frequency" : "Frequency (" + x_unit + ")";
}

std::string report_y_title(const std::string& y_unit) {
  return y_unit.empty() ? "Level" : "Level (" + y_unit + ")";
}

std::vector<report_plot_point> report_plot_points(const std::vector<report_row>& rows,
                                                  long double low, long double high, int bins) {
  std::vector<report_plot_point> points;
  // Columns need no extended precision: a double logarithm is far quicker.
  const double log_low = std::log(static_cast<double>(low));
  const double span = std::log(static_cast<double>(high)) - log_low;
  int column = -1;  // the column of points.back()
  for (const report_row& r : rows) {
    // A curve is drawn over its own span only, and within the plot's X range.
    if (!r.drawn || !(r.x_value >= low && r.x_value <= high)) continue;
    int c =
        span > 0
            ? static_cast<int>((std::log(static_cast<double>(r.x_value)) - log_low) / span * bins)
            : 0;
    c = std::clamp(c, 0, bins - 1);
    if (c != column) {
      points.push_back({r.x_value, r.y_value});
      column = c;
    } else if (r.y_value > points.back().y) {
      points.back() = {r.x_value, r.y_value};
    }
  }
  return points;
}

void report_plot_range(long double low, long double high, long double& plot_low,
                       long double& plot_high) {
  plot_low = low;
  plot_high = high;
  if (high > low * (1 + 1e-9L)) return;
  // A tenth of a decade each way: gnuplot draws no axis of one point.
  const long double margin = std::pow(10.0L, 0.1L);
  plot_low = low / margin;
  plot_high = high * margin;
}

std::string report_plot_script(const report_section& s, const report_limit* limit,
                               const report_plot_labels& labels) {
  long double low = 0, high = 0;
  if (!s.output.empty()) report_x_range(s, low, high);
  long double plot_low = 0, plot_high = 0;
  report_plot_range(low, high, plot_low, plot_high);
  // Lines through one X are drawn with their points, so that a single row shows.
  const bool one_x = plot_low != low;
  const std::string style = one_x ? " with linespoints pt 7 ps 0.6" : " with lines";
  std::string script = "reset\n";
  const int n = static_cast<int>(s.curves.size());
  for (int i = 0; i < n; ++i)
    add_block(script, ("curve" + std::to_string(i + 1)).c_str(),
              report_plot_points(s.curves[i], low, high, report_plot_bins));
  add_block(script, "worst", report_plot_points(s.output, low, high, report_plot_bins));
  // Across the plot, as far as a limit goes (the judging one covers the curves).
  auto limit_line = [&](const report_limit& l, const char* name) {
    const long double from = std::max(plot_low, l.points.front().x);
    const long double to = std::min(plot_high, l.points.back().x);
    if (from > to) return false;
    std::vector<report_plot_point> line;
    line.push_back({from, report_limit_at(l, from)});
    for (const report_limit_point& p : l.points)
      if (p.x > from && p.x < to) line.push_back({p.x, p.level});
    line.push_back({to, report_limit_at(l, to)});
    add_block(script, name, line);
    return true;
  };
  if (limit && !limit->points.empty()) limit_line(*limit, "limit");
  std::vector<std::string> others;  // the other limits drawn: their legend entries
  for (const auto& [other, name] : labels.other_limits)
    if (other && !other->points.empty() &&
        limit_line(*other, ("other" + std::to_string(others.size() + 1)).c_str()))
      others.push_back(name);
  script += "set logscale x\n";
  script += "set xrange [" + number(plot_low) + ":" + number(plot_high) + "]\n";
  script += x_tics(plot_low, plot_high, labels.x_unit);
  script += "set grid xtics ytics lc rgb '#d0d0d0' lw 1 dt 1\n";
  script += "set xlabel " + quoted(report_x_title(labels.x_unit)) + "\nset ylabel " +
            quoted(report_y_title(labels.y_unit)) + "\n";
  script += "set key outside bottom center horizontal maxrows 3 noautotitle\n";
  script +=
      "set title " + quoted(s.group.output_name.empty() ? s.title : s.group.output_name) + "\n";
  script += "plot ";
  for (int i = 0; i < n; ++i) {
    script += (i ? ", $curve" : "$curve") + std::to_string(i + 1) + style + " lw 1 lc rgb '" +
              curve_colours[i % curve_colour_count] + "' title " + quoted(report_position(s, i));
  }
  if (limit)
    script += ", $limit" + style + " lw 2 dt 2 lc rgb '" + limit_colour + "' title " +
              quoted("limit: " + labels.limit_name);
  for (size_t k = 0; k < others.size(); ++k)
    script += ", $other" + std::to_string(k + 1) + style + " lw 1 dt 3 lc rgb '" +
              other_limit_colour + "' title " + quoted("other limit: " + others[k]);
  // The worst case last, on top of the curves it is made of.
  script +=
      ", $worst" + style + " lw 3 lc rgb '" + worst_colour + "' title " +
      quoted(s.group.output_name.empty() ? "worst case" : "worst case " + s.group.output_name);
  script += "\n";
  return script;
}

int report_gnuplot_timeout_s() {
  const char* text = std::getenv("WCMERGE_GNUPLOT_TIMEOUT_S");
  int seconds = 0;
  if (text) {
    std::string_view v = text;
    auto [end, problem] = std::from_chars(v.data(), v.data() + v.size(), seconds);
    if (problem != std::errc() || end != v.data() + v.size() || seconds > 24 * 3600) seconds = 0;
  }
  return seconds > 0 ? seconds : default_timeout_s;
}

report_plot_code report_plot_run(const std::string& scripts,
                                 const std::vector<std::string>& id_prefixes,
                                 const std::string& folder, std::vector<std::string>& svgs,
                                 size_t& failed, std::string& error) {
  svgs.clear();
  failed = 0;
  // gnuplot reads a script from a file in large blocks, but its standard
  // input one byte at a time: a file is several times faster.
  plat_whole_temp file;
  // 800 wide with 13-pixel text: on the 186 mm of an A4 page between 12 mm
  // margins the labels print at 8.6 pt.
  const std::string head =
      "set terminal svg size 800,450 noenhanced font 'sans,13' background '#ffffff'\n"
      "set encoding utf8\n";
  if (plat_whole_create(folder, "wcmerge-plot", file) != plat_fs_ok ||
      plat_whole_write(file, head) != plat_fs_ok || plat_whole_write(file, scripts) != plat_fs_ok) {
    plat_whole_discard(file);
    error = std::string("the plot script cannot be written in ") + folder + " (" +
            std::strerror(plat_whole_last_error()) + ")";
    return report_plot_failed;
  }
  plat_whole_share(file);
  plat_pipe_result run;
  // gnuplot starts in the script's folder and is given "./" and the
  // script's own name: never taken for an option, and plain ASCII whatever
  // the folder is named (gnuplot for Windows takes its arguments in the
  // system's code page, which may not hold the folder's name).
  const std::filesystem::path script = plat_fs_path(file.path);
  const std::string script_folder = plat_fs_text(std::filesystem::absolute(script).parent_path());
  plat_pipe_code code = plat_pipe_run({"gnuplot", "./" + plat_fs_text(script.filename())}, "", run,
                                      limits(), script_folder);
  plat_whole_discard(file);
  if (code == plat_pipe_not_found) return report_plot_no_gnuplot;
  if (code == plat_pipe_timed_out) return report_plot_timed_out;
  // One picture per section; gnuplot stops at the first failing command.
  for (size_t at = 0; svgs.size() < id_prefixes.size();) {
    const size_t start = run.output.find("<svg", at);
    const size_t end = start == std::string::npos ? start : run.output.find("</svg>", start);
    if (end == std::string::npos) break;
    svgs.push_back(prefix_ids(drop_empty_groups(run.output.substr(start, end + 6 - start)),
                              id_prefixes[svgs.size()]));
    at = end + 6;
  }
  if (code != plat_pipe_ok || run.exit_status != 0 || svgs.size() < id_prefixes.size()) {
    failed = std::min(svgs.size(), id_prefixes.empty() ? 0 : id_prefixes.size() - 1);
    error = run.errors;
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
    if (error.empty()) error = "gnuplot gave no picture";
    return report_plot_failed;
  }
  return report_plot_ok;
}

report_plot_code report_gnuplot_check() {
  plat_pipe_result run;
  const plat_pipe_code code = plat_pipe_run({"gnuplot", "--version"}, "", run, limits());
  if (code == plat_pipe_timed_out) return report_plot_timed_out;
  return code == plat_pipe_ok && run.exit_status == 0 ? report_plot_ok : report_plot_no_gnuplot;
}
