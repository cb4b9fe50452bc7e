// Plots with gnuplot: a section's curves, worst case and limit as SVG.
// gnuplot runs without a shell on a script file the report writes; names
// from outside are quoted so that none can change what it does.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "report/report_limit.h"
#include "report/report_section.h"

struct report_plot_point {
  long double x = 0;
  long double y = 0;
};

enum report_plot_code {
  report_plot_ok = 0,
  report_plot_no_gnuplot = -1,  // gnuplot cannot be started
  report_plot_failed = -2,      // gnuplot ran but gave no picture
  report_plot_timed_out = -3,   // gnuplot was stopped at the time limit
};

// The time limit of one gnuplot run in seconds: the setting
// WCMERGE_GNUPLOT_TIMEOUT_S when it is a whole number above zero, else 120.
int report_gnuplot_timeout_s();

// Columns of a plot: each curve is drawn with at most this many points, so
// a page stays small however long the curves are. The plot area is about
// 700 pixels wide: a point every two to three pixels.
constexpr int report_plot_bins = 300;

// The points of `rows` as a plot of `bins` columns between X `low` and
// `high` on a logarithmic axis shows them: the row of the largest Y in each
// column (the first of equal ones), in row order, so every peak stays.
// Rows outside [low, high] and rows not drawn (outside a curve's span) are dropped.
std::vector<report_plot_point> report_plot_points(const std::vector<report_row>& rows,
                                                  long double low, long double high, int bins);

// What the axes and the legend say.
struct report_plot_labels {
  std::string x_unit;      // "" when not known: the X axis reads "Frequency"
  std::string y_unit;      // "" when not known: the Y axis reads "Level"
  std::string limit_name;  // the limit's line in the legend
  // The report's other limits (several --limit), drawn thin and dotted with
  // their names where they reach the plot; they do not judge the section.
  std::vector<std::pair<const report_limit*, std::string>> other_limits;
};

// A tick label in engineering form: 100000 -> "100k", 1E6 -> "1M", 0.25 ->
// "250m". With a frequency unit (Hz, kHz, MHz, GHz, any letter case) the
// value is taken to hertz first: 30 MHz -> "30 MHz", 1000 MHz -> "1 GHz".
std::string report_tick_label(long double value, const std::string& x_unit);

// The axis titles: "Frequency (MHz)", "Level (dBuV/m)"; without a unit
// "Frequency" and "Level".
std::string report_x_title(const std::string& x_unit);
std::string report_y_title(const std::string& y_unit);

// The X range of a plot of curves from `low` to `high`: the same, or when
// all of them are at one X (high no more than 1E-9 above low relative to
// it), a tenth of a decade wider each way.
void report_plot_range(long double low, long double high, long double& plot_low,
                       long double& plot_high);

// The gnuplot commands that draw a shown section, on a logarithmic X axis
// with engineering tick labels: plots 1 to 4 the four curves (thin, each
// titled with its position and file name), plot 5 the limit (when not
// null) across the plot, and last, on top, the worst case (thick); with all
// the rows at one X, lines with their points. They start with "reset", so the commands of several
// sections can follow one another in one run.
std::string report_plot_script(const report_section& section, const report_limit* limit,
                               const report_plot_labels& labels);

// Runs gnuplot once on the scripts of several sections, one after another
// (the script goes to a new file in `folder`, removed again). `svgs` gets
// one picture per section, from its <svg> element on, with every id
// prefixed by the section's `id_prefixes` entry so that the plots can share
// a page. On failure `failed` is the section gnuplot stopped at and `error`
// all it said. A gnuplot that runs past report_gnuplot_timeout_s() is killed.
report_plot_code report_plot_run(const std::string& scripts,
                                 const std::vector<std::string>& id_prefixes,
                                 const std::string& folder, std::vector<std::string>& svgs,
                                 size_t& failed, std::string& error);

// Whether gnuplot can be started and answers "gnuplot --version" within
// report_gnuplot_timeout_s(): report_plot_ok; report_plot_timed_out when it
// was stopped at the limit; report_plot_no_gnuplot otherwise.
report_plot_code report_gnuplot_check();
