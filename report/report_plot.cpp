#include "report/report_plot.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/plat_pipe.h"
#include "report/report_text.h"

namespace {

const char* const curve_colours[report_curves_per_group] = {"#4e79a7", "#59a14f", "#b07aa1", "#f28e2b"};
const char* const worst_colour = "#000000";
const char* const limit_colour = "#d62728";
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
               const std::vector<std::pair<long double, long double>>& points) {
  script += std::string("$") + name + " << EOD\n";
  for (const auto& [x, y] : points) script += number(x) + " " + number(y) + "\n";
  script += "EOD\n";
}

std::vector<std::pair<long double, long double>> curve_points(const std::vector<report_row>& rows) {
  std::vector<std::pair<long double, long double>> points;
  points.reserve(rows.size());
  for (const report_row& r : rows) points.emplace_back(r.x_value, r.y_value);
  return points;
}

// Tics a reader can use on a log axis: every 1..9 times a power of ten over
// a narrow range, 1, 2 and 5 over a few decades, the decades beyond.
std::string x_tics(long double low, long double high) {
  long double decades = std::log10(high / low);
  std::vector<int> steps = decades <= 1.2L ? std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}
                           : decades <= 3.5L ? std::vector<int>{1, 2, 5}
                                             : std::vector<int>{1};
  std::string tics;
  for (int e = static_cast<int>(std::floor(std::log10(low))); e <= static_cast<int>(std::ceil(std::log10(high))); ++e) {
    for (int s : steps) {
      long double v = s * std::pow(10.0L, e);
      if (v < low * (1 - 1e-9L) || v > high * (1 + 1e-9L)) continue;
      if (!tics.empty()) tics += ", ";
      tics += number(v);
    }
  }
  return tics.empty() ? std::string() : "set xtics (" + tics + ")\n";
}

// Prefixes every id of gnuplot's SVG and every reference to one.
std::string prefix_ids(std::string svg, const std::string& prefix) {
  const char* const marks[] = {"id='", "id=\"", "href='#", "href=\"#", "url(#"};
  for (const char* mark : marks) {
    std::string m = mark;
    for (size_t at = svg.find(m); at != std::string::npos; at = svg.find(m, at + m.size() + prefix.size()))
      svg.insert(at + m.size(), prefix);
  }
  return svg;
}

}  // namespace

std::string report_plot_script(const report_section& s, const report_limit* limit) {
  long double low = 0, high = 0;
  report_x_range(s, low, high);
  std::string script;
  for (int i = 0; i < report_curves_per_group; ++i)
    add_block(script, ("curve" + std::to_string(i + 1)).c_str(), curve_points(s.curves[i]));
  add_block(script, "worst", curve_points(s.output));
  if (limit) {
    std::vector<std::pair<long double, long double>> line;
    line.emplace_back(low, report_limit_at(*limit, low));
    for (const report_limit_point& p : limit->points)
      if (p.x > low && p.x < high) line.emplace_back(p.x, p.level);
    line.emplace_back(high, report_limit_at(*limit, high));
    add_block(script, "limit", line);
  }
  script += "set terminal svg size 960,560 noenhanced font 'sans,12' background '#ffffff'\n";
  script += "set encoding utf8\n";
  script += "set logscale x\n";
  script += "set xrange [" + number(low) + ":" + number(high) + "]\n";
  script += x_tics(low, high);
  script += "set grid xtics ytics lc rgb '#d0d0d0' lw 1 dt 1\n";
  script += "set xlabel 'X (logarithmic)'\nset ylabel 'Y'\n";
  script += "set key outside bottom center horizontal maxrows 3 noautotitle\n";
  script += "set title " + quoted(s.group.output_name) + "\n";
  // The worst case first, so the thin curves stay visible on top of it.
  script += std::string("plot $worst with lines lw 3 lc rgb '") + worst_colour + "' title " +
            quoted("worst case " + s.group.output_name);
  for (int i = 0; i < report_curves_per_group; ++i) {
    script += ", $curve" + std::to_string(i + 1) + " with lines lw 1 lc rgb '" + curve_colours[i] +
              "' title " + quoted(s.group.curve_names[i]);
  }
  if (limit) script += std::string(", $limit with lines lw 2 dt 2 lc rgb '") + limit_colour + "' title 'limit'";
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

report_plot_code report_plot_svg(const std::string& script, const std::string& id_prefix,
                                 std::string& svg, std::string& error) {
  plat_pipe_result run;
  plat_pipe_code code = plat_pipe_run({"gnuplot"}, script, run, limits());
  if (code == plat_pipe_not_found) return report_plot_no_gnuplot;
  if (code == plat_pipe_timed_out) return report_plot_timed_out;
  size_t start = run.output.find("<svg");
  size_t end = run.output.rfind("</svg>");
  if (code != plat_pipe_ok || run.exit_status != 0 || start == std::string::npos || end == std::string::npos) {
    error = run.errors.empty() ? "gnuplot gave no picture" : run.errors;
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
    return report_plot_failed;
  }
  svg = prefix_ids(run.output.substr(start, end + 6 - start), id_prefix);
  return report_plot_ok;
}

bool report_gnuplot_found() {
  plat_pipe_result run;
  return plat_pipe_run({"gnuplot", "--version"}, "", run, limits()) == plat_pipe_ok && run.exit_status == 0;
}
